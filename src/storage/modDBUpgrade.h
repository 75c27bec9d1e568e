#pragma once
#include "platform/DbError.h"

#include <QString>

#include <functional>

// Brings a catalog written by an earlier release up to the current data version. The steps run on a copy
// beside the file; the copy replaces the file in one rename only when every step has succeeded, so a failure
// at any point leaves the catalog file exactly as it was.
namespace modDBUpgrade
{

// Runs after each step with the data version the step reached (6 to 12) and once more with 0 just before the
// upgraded copy replaces the file; an error stops the upgrade there. Tests use it to fail half-way.
using AfterStep = std::function<DbError(int version)>;

// The name of the step that leaves a version (6 to 12), as messages give it.
QString StepName(int version);

// True when the open catalog is now current (its database reopened on the upgraded file); false when it was
// refused or a step failed, the user told why and the file unchanged.
bool UpgradeCatalog(const AfterStep& afterStep = {});

// Upgrades the catalog file at path (closed) from version to the current one; the file is replaced only when
// all went well.
DbError UpgradeCatalogFile(const QString& path, int version, const AfterStep& afterStep = {});

} // namespace modDBUpgrade
