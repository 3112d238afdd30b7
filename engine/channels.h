#pragma once

// Channel names and methods between the app library and the host. Arguments and results are
// engine::Value maps unless noted. An unknown channel or method is answered "not implemented".

#include <QString>

namespace engine::channels {

// play {path} -> null: plays a sound file (a file path or a ":/..." resource path); stop {} -> null.
inline const QString Audio = QStringLiteral("audio");
// Registered; every method is not implemented.
inline const QString DeviceInfo = QStringLiteral("device_info");
// openFile {title, filters: [text], directory} -> path or null when cancelled;
// saveFile {title, suggestedName, filters: [text], directory} -> path or null.
// A filter reads like "Backup files (*.json)".
inline const QString FilePanels = QStringLiteral("file_panels");
// initialize {} -> true; requestPermissions {alert, sound, badge} -> true (granted).
// Host to app: notificationTapped {payload: text or null}, no reply.
inline const QString Notifications = QStringLiteral("notifications");
// getLocalTimezone {} -> the operating system's IANA zone name.
inline const QString TimeZone = QStringLiteral("timezone");
// getVersion {} -> {version, buildNumber} (texts).
inline const QString AppInfo = QStringLiteral("app_info");
// Registered; every method is not implemented.
inline const QString Share = QStringLiteral("share");
// get {keys: [text]} -> map of those of the keys that are stored (bool, int, double, text or list of
// texts): the app asks for the keys it knows, and the others stay unread; getAll {} -> the same for
// every stored key; set {key, value} -> null; remove {key} -> null; flush {} -> null once every write
// is on disk.
// A failed write answers the error "write-failed", a set that would make the file too large
// "too-large"; the message names the file and the cause.
// brokenFile {} -> null, or {path, movedTo, reason} when the file was unusable at loading and was
// moved aside (movedTo empty: it could not be moved, and nothing is saved in this run).
inline const QString Settings = QStringLiteral("settings");
// Nothing is registered: the app opens its database file itself.
inline const QString Sqlite = QStringLiteral("sqlite");
// openUrl {url} -> true. Only http and https; anything else is the error "refused".
inline const QString UrlLauncher = QStringLiteral("url_launcher");
// setTitle {title}; setMinimumSize {width, height};
// getFrame {} -> {frame: {left, top, right, bottom}, screen: {left, top, right, bottom} or null};
// setFrame {left, top, right, bottom}. Rectangles are the window's client area in screen
// coordinates, y growing downwards, as doubles.
inline const QString Window = QStringLiteral("window");
// read {name} -> text or null; write {name, value} -> null; remove {name} -> null.
// Errors "no-keyring" (no keyring answers) and "timeout".
inline const QString Credentials = QStringLiteral("credentials");
// Host to app: stateChanged {state: "paused", "resumed", "active" or "inactive"}, no reply;
// exitRequested {} -> "exit" (the host quits on the reply or after 3 seconds), or "stay": the app stays
// open (it asks the user, and sends quit if they still want to).
// App to host: startupFailed {message}, no reply: the host reports it and exits with status 1;
// quit {}, no reply: the host quits without asking again.
inline const QString Lifecycle = QStringLiteral("lifecycle");

} // namespace engine::channels
