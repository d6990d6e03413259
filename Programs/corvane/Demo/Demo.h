#pragma once

#include "CoreMinimal.h"

/**
 * Writes an animated sample Alembic cache into the project's AlembicSource/ folder, cooks it to
 * level 2 into "/Game/Demo/WavyTorus" through the Alembic cook entry point, saves it, collects it,
 * loads it back, releases and reloads its upper levels, printing the level table, the frame range
 * and sizes at each step; then evaluates the loaded asset on the GPU for the cache's first frames
 * and compares with the CPU (skipped, with the reason, without a GPU); places it in a map as an
 * older-style actor, reopens and converts it, lowers its level and sweeps; then imports, cooks and
 * bakes a real FBX model as mesh assets (RunMeshDemo); last, runs the editor script of
 * RunEditorDemo. Returns the exit code.
 */
int32 RunDemo();

/**
 * The demo's editor step: runs the checked-in script GetEditorDemoScriptPath() as `corvane editor
 * --script` does, on "/Game/Demo/WavyTorus" as the demo saved it. Needs the editor's interface booted.
 */
int32 RunEditorDemo();
FString GetEditorDemoScriptPath();

/** The project the demo saves into when none is given: Saved/DemoProject under the plug-in. */
FString GetDefaultDemoProjectDir();
