#pragma once

#include "CoreMinimal.h"

/** Which default a set of show flags starts from. */
enum EShowFlagInitMode
{
	/** A game view: game flags on, editor-only flags off. */
	ESFIM_Game,
	/** An editor viewport. */
	ESFIM_Editor,
	/** Every flag off. */
	ESFIM_All0,
};

/** What a view family shows: the view mode and the debug visualisations. */
struct FEngineShowFlags
{
	explicit FEngineShowFlags(EShowFlagInitMode InitMode)
	{
		const bool bGame = InitMode == ESFIM_Game;
		const bool bEditor = InitMode == ESFIM_Editor;
		const bool bAny = InitMode != ESFIM_All0;
		Game = bGame;
		Editor = bEditor;
		Materials = bAny;
		Lighting = bAny;
		PostProcessing = bAny;
		MotionBlur = bGame;
		Selection = bEditor;
		Grid = bEditor;
	}

	/** The view shows the game's view of the world (hidden-in-game objects hidden). */
	bool Game = false;
	/** The view is an editor viewport. */
	bool Editor = false;
	/** Everything is drawn as lines. */
	bool Wireframe = false;
	bool Materials = false;
	bool Lighting = false;
	bool PostProcessing = false;
	bool MotionBlur = false;
	bool Bounds = false;
	bool Selection = false;
	bool Grid = false;

	void SetGame(bool bValue) { Game = bValue; }
	void SetEditor(bool bValue) { Editor = bValue; }
	void SetWireframe(bool bValue) { Wireframe = bValue; }
	void SetMaterials(bool bValue) { Materials = bValue; }
	void SetLighting(bool bValue) { Lighting = bValue; }
	void SetMotionBlur(bool bValue) { MotionBlur = bValue; }
	void SetBounds(bool bValue) { Bounds = bValue; }
};
