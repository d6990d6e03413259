/*
 * Shared back end of the cook entry points. BuildAndPublishCook builds every level into an
 * FSubdivCookResult, moves the cage positions and slots into it, checks it with CanPublishCook,
 * and only then lets PublishCook write the asset, so a refusal at either step leaves the asset
 * unchanged. PublishCook writes the cage fields before calling the entry point's WriteSourceFields
 * and the material slots after it, which fixes what that callback can read and what it cannot
 * override. The remaining functions are helpers used along this path: copying a level, clearing
 * Alembic fields, remapping material names, naming slots and checking a level.
 */
#include "Cook/SubdivCookPublish.h"

#include "Containers/Map.h"
#include "RenderingThread.h"
#include "SubdivInfo.h"

void CopyCookedLevelToSubdivLevel(FSubdivLevel& Dst, const SubdivCookedLevel& Src)
{
	Dst.StencilCounts = Src.StencilCounts;
	Dst.StencilOffsets = Src.StencilOffsets;
	Dst.StencilIndices = Src.StencilIndices;
	Dst.StencilWeights = Src.StencilWeights;
	Dst.NumOutVerts = Src.NumOutVerts;
	Dst.RenderIndices = Src.RenderIndices;
	Dst.NumRenderTriangles = Src.NumRenderTriangles;
	Dst.RefLimitPositions = Src.RefLimitPositions;
	// A level without positions keeps an invalid box, which culling reads as "unknown".
	Dst.Bounds = FBox3f(ForceInit);
	// Each position grows the box; positions (0,0,0) and (1,2,-1) give Min (0,0,-1) and Max
	// (1,2,0).
	for (const FVector3f& Position : Dst.RefLimitPositions)
	{
		Dst.Bounds += Position;
	}
	Dst.RenderUVs = Src.RenderUVs;
	Dst.RenderVertToPoint = Src.RenderVertToPoint;
	Dst.RenderIndicesUnwelded = Src.RenderIndicesUnwelded;
	Dst.NumRenderVertsUnwelded = Src.NumRenderVertsUnwelded;
	Dst.Sections = Src.Sections;
}

void ClearAlembicSource(USubdivInfo& Info)
{
	Info.SourceAlembicPath.Empty();
	Info.AlembicMeshObjects.Empty();
	Info.AlembicPointRemap.Empty();
	Info.AlembicNumRawPoints = 0;
	Info.AlembicFrameRate = 0.0f;
	Info.AlembicStartTime = 0.0;
	Info.AlembicNumSamples = 0;
	Info.AlembicStartFrame = 0;
	Info.AlembicEndFrame = 0;
}

TArray<int32> RemapMaterialsByName(const TArray<FString>& SourceNames, const TArray<FString>& TargetNames)
{
	// The part after the last ':', or the whole name without one; "ns:Body" gives "Body".
	auto ShortName = [](const FString& Name) {
		int32 Colon = INDEX_NONE;
		return Name.FindLastChar(TEXT(':'), Colon) ? Name.RightChop(Colon + 1) : Name;
	};
	// FString keys hash and compare without case, so "Body" finds "body".
	TMap<FString, int32> ByFullName;
	TMap<FString, int32> ByShortName;
	for (int32 Target = 0; Target < TargetNames.Num(); ++Target)
	{
		// A later duplicate is skipped in both maps; with targets "Skin" and "ns:Skin", full names
		// map to 0 and 1, but short "Skin" stays at 0.
		if (!ByFullName.Contains(TargetNames[Target]))
		{
			ByFullName.Add(TargetNames[Target], Target);
		}
		const FString Short = ShortName(TargetNames[Target]);
		if (!ByShortName.Contains(Short))
		{
			ByShortName.Add(Short, Target);
		}
	}
	TArray<int32> Remap;
	Remap.Reserve(SourceNames.Num());
	for (const FString& Source : SourceNames)
	{
		const int32* Found = ByFullName.Find(Source);
		if (!Found)
		{
			// The short name is tried only after the full name fails: source "char:Body" against
			// targets "Skin", "Body" finds 1.
			Found = ByShortName.Find(ShortName(Source));
		}
		// A name with no match gets 0, the same as a match with the first target; every entry is 0
		// when TargetNames is empty.
		Remap.Add(Found ? *Found : 0);
	}
	return Remap;
}

bool CanPublishCook(const USubdivInfo* Out, const FSubdivCookResult& Result, FString& OutError)
{
	check(Out != nullptr);
	if (!IsValid(Out))
	{
		OutError = TEXT("the asset is being destroyed");
		return false;
	}
	// Writing a class default would change every asset made from then on.
	if (Out->IsTemplate())
	{
		OutError = TEXT("the asset is a class default object");
		return false;
	}
	// Without slots the section check is skipped, so no MaterialIndex is refused.
	if (Result.MaterialSlots.IsEmpty())
	{
		return true;
	}
	// The runtime indexes MaterialSlots with each section's material; a missing slot would be read past the array.
	for (int32 Level = 0; Level < Result.Levels.Num(); ++Level)
	{
		for (int32 Section = 0; Section < Result.Levels[Level].Sections.Num(); ++Section)
		{
			const int32 Material = Result.Levels[Level].Sections[Section].MaterialIndex;
			if (Material < 0 || Material >= Result.MaterialSlots.Num())
			{
				OutError = FString::Printf(TEXT("L%d section %d uses material slot %d, the asset has %d"), Level, Section, Material,
					Result.MaterialSlots.Num());
				return false;
			}
		}
	}
	return true;
}

void PublishCook(USubdivInfo& Out, const FSubdivCookResult& Result, TFunctionRef<void(USubdivInfo&)> WriteSourceFields)
{
	check(IsInGameThread());
	// Proxies of placed components read the asset's tables on the render thread; none may be in flight while they are rewritten.
	FlushRenderingCommands();
	// Records the asset for undo and marks its package dirty before any field changes.
	Out.Modify(true);
	Out.CookVersion = FGuid::NewGuid();
	Out.CageVertices = Result.CagePositions;
	Out.NumCageVertices = Result.CagePositions.Num();
	// Runs after the cage fields, so a callback reads the new NumCageVertices, and before
	// MaterialSlots, which overwrites any slot write it makes.
	WriteSourceFields(Out);
	Out.MaterialSlots = Result.MaterialSlots;
	Out.MaxLevel = Result.MaxLevel;
	Out.StencilFormatVersion = USubdivInfo::CurrentStencilFormatVersion;
	// Fresh levels, so that no bulk payload of the previous cook can be saved or loaded with the new tables.
	Out.Levels.Empty();
	Out.MarkTablesChanged();
	Out.Levels.SetNum(Result.Levels.Num());
	for (int32 Level = 0; Level < Result.Levels.Num(); ++Level)
	{
		CopyCookedLevelToSubdivLevel(Out.Levels[Level], Result.Levels[Level]);
	}
}

TArray<FSubdivMaterialSlot> MakeNamedMaterialSlots(const TArray<FString>& Names)
{
	TArray<FSubdivMaterialSlot> Slots;
	for (const FString& Name : Names)
	{
		Slots.AddDefaulted_GetRef().SlotName = FName(*Name);
	}
	return Slots;
}

bool IsCookableLevelOrLog(int32 Level, const TCHAR* BuildLogPrefix)
{
	FString Error;
	// Logged with the same wording as a failed build, so a level refused here reads like one
	// refused in BuildAllLevels.
	if (!IsCookableLevel(Level, Error))
	{
		UE_LOG(LogTemp, Error, TEXT("%s: BuildAllLevels failed: %s"), BuildLogPrefix, *Error);
		return false;
	}
	return true;
}

bool BuildAndPublishCook(FSubdivCage& Cage, int32 Level, TArray<FSubdivMaterialSlot> MaterialSlots, USubdivInfo& Out,
	const TCHAR* BuildLogPrefix, const TCHAR* PublishLogPrefix, TFunctionRef<void(USubdivInfo&)> WriteSourceFields)
{
	check(IsInGameThread());
	FString Error;
	FSubdivCookResult Result;
	// The build reads Cage, so it must run before its positions are moved out below.
	if (!BuildAllLevels(Cage, Level, Result.Levels, Error))
	{
		UE_LOG(LogTemp, Error, TEXT("%s: BuildAllLevels failed: %s"), BuildLogPrefix, *Error);
		return false;
	}
	// From here the caller's Cage no longer holds its positions, even when the publish check then
	// refuses and Out stays unchanged.
	Result.CagePositions = MoveTemp(Cage.Positions);
	Result.MaterialSlots = MoveTemp(MaterialSlots);
	Result.MaxLevel = Level;
	if (!CanPublishCook(&Out, Result, Error))
	{
		UE_LOG(LogTemp, Error, TEXT("%s: publish failed: %s"), PublishLogPrefix, *Error);
		return false;
	}
	PublishCook(Out, Result, WriteSourceFields);
	return true;
}
