#pragma once

#include "CoreMinimal.h"

/** What a material is drawn as. */
enum EMaterialDomain : int
{
	/** On meshes' surfaces. */
	MD_Surface,
	MD_DeferredDecal,
	MD_LightFunction,
	MD_Volume,
	MD_PostProcess,
	MD_UI,
	MD_RuntimeVirtualTexture,
	MD_MAX,
};
