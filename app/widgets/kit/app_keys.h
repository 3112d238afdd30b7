#pragma once

class Navigator;
class SnackBarHost;

// The app-wide navigator and snack-bar host, for code without a view of its own. The root view installs
// them at start (tests install their own); until then, and after they are destroyed, both are null and
// the messages that use them do nothing.
class AppKeys {
public:
    static Navigator* navigator();
    static SnackBarHost* snackBarHost();
    static void install(Navigator* navigator, SnackBarHost* snackBarHost);
};
