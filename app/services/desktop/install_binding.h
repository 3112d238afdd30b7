#pragma once

#include <QString>

#include <optional>

#include <qcoro/qcorotask.h>

// Detects a copied installation: settings bound to another device's key are signed out.
enum class InstallCheck { skip, bind, same, copied };

QString installCheckText(InstallCheck check);
InstallCheck installCheckFor(const std::optional<QString>& deviceKey, const std::optional<QString>& boundKey);
QCoro::Task<void> checkInstallBinding();
// This device's stable key; this platform has none.
QCoro::Task<std::optional<QString>> phoneKey();
