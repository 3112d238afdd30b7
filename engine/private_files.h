#pragma once

#include <QString>

namespace engine {

// The app's own folders and files hold every list, note and the account's e-mail: folders the app
// makes are 0700, files it creates 0600. A folder that already exists keeps its mode.

// Creates path and every missing folder above it, each 0700. True when path is a folder afterwards;
// otherwise false with *error naming the folder and the cause, as a clause ("the folder … cannot be
// created (Not a directory)").
bool makePrivateFolder(const QString& path, QString* error = nullptr);

// Creates an empty file 0600 (and its folder, as makePrivateFolder) when nothing is at path yet, so that
// a program that fills it (SQLite, whose journals copy their database file's mode) keeps it private.
// An existing file is left as it is.
bool createPrivateFile(const QString& path, QString* error = nullptr);

} // namespace engine
