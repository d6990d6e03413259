#pragma once

#include "CoreMinimal.h"

/**
 * The editor script's `migrate DEST_PROJECT_DIR PACKAGE...`: migrates the saved packages into the Content
 * folder of the project folder DEST_PROJECT_DIR (made when missing) with the editor's asset tools, then
 * prints the migration's report, one line per message with its kind. False with OutError when the
 * arguments cannot be used or the report holds an error.
 */
bool RunMigrateScriptAction(const TArray<FString>& Args, FString& OutError);
