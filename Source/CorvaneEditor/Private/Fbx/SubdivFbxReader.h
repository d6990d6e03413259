#pragma once

#include "CoreMinimal.h"
#include "CorvaneEditorTesting.h"

struct FSubdivCage;

/**
 * Reads every polygon mesh of an FBX file, in its default pose, into one control cage in engine
 * cage space: Z up, centimetres, X negated, UVs with V flipped, one material slot per distinct
 * material name. Holds no state; each read makes and releases its own FBX objects.
 */
class CORVANEEDITOR_TESTING_API FSubdivFbxReader
{
public:
	/**
	 * Fills OutCage with the cage of the file at Path and empties OutError; game thread. False with
	 * OutError set when the file is missing, cannot be opened or imported, holds no mesh, yields no
	 * vertex or face, or has a corner or UV index outside its mesh or a UV mapping the cage cannot
	 * take. OutCage is emptied first and stays empty on failure.
	 */
	static bool ReadCage(const FString& Path, FSubdivCage& OutCage, FString& OutError);
};
