#pragma once

#include "Editor/EditorEngine.h"

/** Brings up and takes down the editor engine as the editor's start-up and exit do. */
struct UNREALED_API FEditorEngineTestControl
{
	/** Makes, roots and initialises GEditor when it does not exist. Game thread. */
	static UEditorEngine* Create();
	/** Unroots GEditor and sets it to null. */
	static void Destroy();
};
