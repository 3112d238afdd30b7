#pragma once

#include <QFunctionPointer>
#include <QString>

// Parts of the app whose own libraries a start does not need (Qt's network library with Kerberos,
// proxies and resolvers; the Lottie renderer) are modules, loaded at their first use from the folder of
// the app library and kept for the run.

// The module's entry function `symbol`; null when the module cannot be loaded or has no such function,
// and *error then says why.
QFunctionPointer resolveAppModule(const QString& fileName, const char* symbol, QString* error);
