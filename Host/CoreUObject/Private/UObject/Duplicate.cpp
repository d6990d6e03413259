#include "Serialization/DuplicateDataReader.h"
#include "Serialization/DuplicateDataWriter.h"
#include "UObject/Package.h"
#include "UObject/UObjectGlobals.h"

#include "ObjectReplace.h"

namespace
{
	struct FDuplicatePair
	{
		const UObject* Source;
		UObject* Duplicate;
	};

	// The source and every object inside it, outers before inners.
	TArray<UObject*> GatherObjectsToDuplicate(const UObject* Source)
	{
		TArray<UObject*> Objects;
		Objects.Add(const_cast<UObject*>(Source));
		GetObjectsWithOuter(Source, Objects, true);
		return Objects;
	}
}

UObject* StaticDuplicateObject(const UObject* SourceObject, UObject* DestOuter, const FName DestName, EObjectFlags FlagMask, UClass* DestClass)
{
	check(SourceObject);
	const TArray<UObject*> Sources = GatherObjectsToDuplicate(SourceObject);

	// Make every duplicate first so that references between them can be redirected.
	TMap<const UObject*, UObject*> DuplicateOf;
	TArray<FDuplicatePair> Pairs;
	for (UObject* Source : Sources)
	{
		const bool bRoot = Source == SourceObject;
		UObject* Outer = bRoot ? DestOuter : DuplicateOf.FindChecked(Source->GetOuter());
		FStaticConstructObjectParameters Params(bRoot && DestClass ? DestClass : Source->GetClass());
		Params.Outer = Outer;
		Params.Name = bRoot ? (DestName.IsNone() ? MakeUniqueObjectName(Outer, Source->GetClass(), Source->GetFName()) : DestName) : Source->GetFName();
		Params.SetFlags = static_cast<EObjectFlags>(Source->GetFlags() & FlagMask & ~(RF_ClassDefaultObject | RF_ArchetypeObject | RF_MarkAsRootSet | RF_BeginDestroyed | RF_FinishDestroyed));
		// A copy made under the name of an object of its class replaces that object in place, as in the engine.
		UObject* Existing = bRoot ? StaticFindObjectFast(nullptr, Outer, Params.Name) : nullptr;
		UObject* Duplicate = Existing && Existing->GetClass() == Params.Class ? UE::CoreUObject::Private::ReconstructInPlace(Existing, Params.SetFlags)
																			  : StaticConstructObject_Internal(Params);
		DuplicateOf.Add(Source, Duplicate);
		Pairs.Add({Source, Duplicate});
	}

	// One object's stream at a time, in 64-bit memory: a large asset's passes 2 GiB.
	for (const FDuplicatePair& Pair : Pairs)
	{
		FDuplicateDataWriter Writer(DuplicateOf);
		const_cast<UObject*>(Pair.Source)->Serialize(Writer);
		checkf(!Writer.IsError(), TEXT("Duplicating %s: its state could not be held in memory (%lld bytes were)"), *Pair.Source->GetFullName(),
			Writer.TotalSize());
		FDuplicateDataReader Reader(Writer.GetData(), Writer.TotalSize());
		Reader.SetCustomVersions(Writer.GetCustomVersions());
		Pair.Duplicate->Serialize(Reader);
		checkf(!Reader.IsError(), TEXT("Duplicating %s read back fewer bytes than were written"), *Pair.Source->GetFullName());
	}
	for (const FDuplicatePair& Pair : Pairs)
	{
		Pair.Duplicate->PostDuplicate(false);
	}
	return Pairs[0].Duplicate;
}
