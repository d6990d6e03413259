/*
 * Collapses selected meshes into one cook target: each non-null candidate becomes the static mesh
 * it was baked from, repeats merge, and one distinct result is the target while none or several
 * give a reason.
 */
#include "Editor/SubdivCookSelection.h"

#include "CorvaneEditorTesting.h"
#include "Engine/StaticMesh.h"
#include "SubdivAssetUserData.h"
#include "Templates/Casts.h"
#include "UObject/Object.h"

namespace
{
	/** The mesh a static bake was generated from, else Candidate itself: cooking a bake again cooks its source. */
	UObject* FollowBakeToSource(UObject* Candidate)
	{
		UStaticMesh* Baked = Cast<UStaticMesh>(Candidate);
		const USubdivAssetUserData* Link = Baked ? Baked->GetAssetUserData<USubdivAssetUserData>() : nullptr;
		if (!Link)
		{
			return Candidate;
		}
		const FSoftObjectPath SourcePath = Link->SourceMeshForSubdiv.ToSoftObjectPath();
		UObject* Source = SourcePath.ResolveObject();
		// Loads only when the path is set but the object is not in memory.
		if (!Source && !SourcePath.IsNull())
		{
			Source = SourcePath.TryLoad();
		}
		// A link resolving to nothing or to a non-static mesh keeps the bake itself.
		return Cast<UStaticMesh>(Source) ? Source : Candidate;
	}
} // namespace

FSubdivCookSelection ResolveCookSelection(const TArray<UObject*>& Candidates, const FText& TypeName)
{
	TArray<UObject*> Distinct;
	for (UObject* Candidate : Candidates)
	{
		if (Candidate)
		{
			// A bake and its source selected together both map to the source, leaving one mesh.
			Distinct.AddUnique(FollowBakeToSource(Candidate));
		}
	}

	FSubdivCookSelection Selection;
	if (Distinct.Num() == 1)
	{
		Selection.Mesh = Distinct[0];
	}
	else if (Distinct.IsEmpty())
	{
		Selection.Reason = FText::Format(NSLOCTEXT("Corvane", "SubdivCookNoSelection", "Select an actor in the level with a {0} to cook."), TypeName);
	}
	else
	{
		Selection.Reason = FText::Format(NSLOCTEXT("Corvane", "SubdivCookAmbiguous", "{0} different meshes are selected — select a single {1}."),
			FText::AsNumber(Distinct.Num()), TypeName);
	}
	return Selection;
}
