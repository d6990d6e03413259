#include "Editor/SubdivCookSelection.h"

#include "CorvaneEditorTesting.h"
#include "UObject/Object.h"

FSubdivCookSelection ResolveCookSelection(const TArray<UObject*>& Candidates, const FText& TypeName)
{
	TArray<UObject*> Distinct;
	for (UObject* Candidate : Candidates)
	{
		if (Candidate)
		{
			Distinct.AddUnique(Candidate);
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
