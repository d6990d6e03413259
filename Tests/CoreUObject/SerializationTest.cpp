/*
 * Tests tagged property serialization and DuplicateObject on UReflectionTestObject.
 * MakeFilledObject sets the members to values away from their defaults, and ExpectSameSavedState
 * compares the non-transient ones. Round trips, duplicates and overwrites are all checked with
 * this same pair. Streams go through FMemoryWriter and FMemoryReader, or through FStreamMeasure,
 * which only counts bytes so that a huge value can be serialized without storing it.
 */
#include "CoreUObject.h"
#include "BulkTestObject.h"
#include "ReflectionTestTypes.h"
#include "Tests/LogCapture.h"
#include "UObject/ObjectWriter.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
	// TransientCounter is set to 99 so that a load or duplicate which leaves it at 3 shows it was
	// not copied.
	UReflectionTestObject* MakeFilledObject()
	{
		UReflectionTestObject* Object = NewObject<UReflectionTestObject>();
		Object->Count = 11;
		Object->Scale = -2.0f;
		Object->Precise = 1e-9;
		Object->bEnabled = false;
		Object->Label = TEXT("K\u00F6rper \"quoted\"");
		Object->Tag = TEXT("Skin_SG");
		Object->Numbers = {1, 2, 3};
		Object->Names = {TEXT("a"), TEXT("")};
		Object->Points = {FVector3f(1, 2, 3), FVector3f(-4, 5.5f, 6)};
		// Adding a point to an invalid box sets Min and Max to that point and marks it valid; the
		// second point grows it to Min (-1,-2,-3) and Max (4,5,6).
		Object->Box += FVector3f(-1, -2, -3);
		Object->Box += FVector3f(4, 5, 6);
		// A new GUID never equals a fresh object's Id, so a matching Id proves it was carried
		// over.
		Object->Id = FGuid::NewGuid();
		Object->Entries.Add_GetRef(FReflectionTestEntry()).Label = TEXT("entry");
		Object->Soft = TSoftObjectPtr<UObject>(FSoftObjectPath(TEXT("/Game/Some/Asset.Asset")));
		Object->TransientCounter = 99;
		return Object;
	}

	void ExpectSameSavedState(const UReflectionTestObject& A, const UReflectionTestObject& B)
	{
		EXPECT_EQ(A.Count, B.Count);
		EXPECT_EQ(A.Scale, B.Scale);
		EXPECT_EQ(A.Precise, B.Precise);
		EXPECT_EQ(A.bEnabled, B.bEnabled);
		EXPECT_TRUE(A.Label.Equals(B.Label, ESearchCase::CaseSensitive));
		EXPECT_EQ(A.Tag, B.Tag);
		EXPECT_EQ(A.Numbers, B.Numbers);
		EXPECT_EQ(A.Names, B.Names);
		EXPECT_EQ(A.Points, B.Points);
		EXPECT_EQ(A.Box.Min, B.Box.Min);
		EXPECT_EQ(A.Box.Max, B.Box.Max);
		EXPECT_EQ(A.Box.IsValid, B.Box.IsValid);
		EXPECT_EQ(A.Id, B.Id);
		ASSERT_EQ(A.Entries.Num(), B.Entries.Num());
		// Only the first entry is compared, so both objects must hold at least one entry, as
		// MakeFilledObject provides.
		EXPECT_EQ(A.Entries[0].Label, B.Entries[0].Label);
		EXPECT_EQ(A.Soft.ToString(), B.Soft.ToString());
	}
}

TEST(TaggedSerialization, RoundTripRestoresEverySavedPropertyAndSkipsTransient)
{
	UReflectionTestObject* Source = MakeFilledObject();
	TArray<uint8> Bytes;
	FMemoryWriter Writer(Bytes, true);
	Source->Serialize(Writer);

	UReflectionTestObject* Loaded = NewObject<UReflectionTestObject>();
	FMemoryReader Reader(Bytes, true);
	Loaded->Serialize(Reader);
	EXPECT_FALSE(Reader.IsError());
	// AtEnd shows that loading consumed exactly the bytes that were saved.
	EXPECT_TRUE(Reader.AtEnd());
	ExpectSameSavedState(*Source, *Loaded);
	// The transient member is not written, so the loaded object keeps 3 and not the source's 99.
	EXPECT_EQ(Loaded->TransientCounter, 3);
}

// Each tag is written as an FName, a type signature string, an int32 size and the value, and a
// None name ends the list. Scale's int signature does not match its float property, so it keeps
// 1.5; the unknown RemovedLongAgo tag is passed over.
TEST(TaggedSerialization, AMissingOrChangedFieldKeepsItsDefault)
{
	// A stream written by an older build: it knows Count, once knew Scale as an int, and had a
	// field this build no longer has.
	TArray<uint8> Bytes;
	{
		FMemoryWriter Writer(Bytes, true);
		auto WriteTag = [&Writer](const TCHAR* Name, const TCHAR* Signature, auto Value) {
			FName TagName(Name);
			FString TagSignature(Signature);
			// The size is 4 for int32 and 8 for the double, which gives the reader the exact
			// number of bytes to skip.
			int32 Size = sizeof(Value);
			Writer << TagName << TagSignature << Size << Value;
		};
		WriteTag(TEXT("Count"), TEXT("IntProperty"), int32(5));
		WriteTag(TEXT("Scale"), TEXT("IntProperty"), int32(9));
		WriteTag(TEXT("RemovedLongAgo"), TEXT("DoubleProperty"), 3.0);
		// A default FName is None, which ends the tag list.
		FName End;
		Writer << End;
	}
	UReflectionTestObject* Loaded = NewObject<UReflectionTestObject>();
	FMemoryReader Reader(Bytes, true);
	Loaded->Serialize(Reader);
	EXPECT_FALSE(Reader.IsError());
	EXPECT_EQ(Loaded->Count, 5);
	EXPECT_EQ(Loaded->Scale, 1.5f);
	EXPECT_TRUE(Loaded->Label.Equals(TEXT("default"), ESearchCase::CaseSensitive));
}

TEST(TaggedSerialization, EveryTruncationFailsWithoutCrashing)
{
	UReflectionTestObject* Source = MakeFilledObject();
	TArray<uint8> Bytes;
	FMemoryWriter Writer(Bytes, true);
	Source->Serialize(Writer);
	// Stepping by 3 keeps the case count down. Length starts at 0 and stays below the full size,
	// so every case is a strict prefix that must set the error flag.
	for (int32 Length = 0; Length < Bytes.Num(); Length += 3)
	{
		SCOPED_TRACE(Length);
		const TArray<uint8> Truncated(Bytes.GetData(), Length);
		UReflectionTestObject* Loaded = NewObject<UReflectionTestObject>();
		FMemoryReader Reader(Truncated, true);
		Loaded->Serialize(Reader);
		EXPECT_TRUE(Reader.IsError());
	}
	// Frees the objects that the truncated loads created.
	CollectGarbage();
}

namespace
{
	/** Measures a stream without keeping it: no byte is read, so a value may lie in memory never touched. */
	class FStreamMeasure final : public FArchive
	{
	public:
		// Saving mode makes objects take their write path into this archive.
		FStreamMeasure() { SetIsSaving(true); }
		virtual void Serialize(void*, int64 Num) override
		{
			// End records the furthest offset reached, so seeking back to rewrite a size does not
			// shrink TotalSize.
			Offset += Num;
			End = std::max(End, Offset);
		}
		virtual int64 Tell() override { return Offset; }
		virtual int64 TotalSize() override { return End; }
		virtual void Seek(int64 Position) override { Offset = Position; }

	private:
		int64 Offset = 0;
		int64 End = 0;
	};
}

TEST(TaggedSerialization, AValuePastWhatATagHoldsFailsTheStreamNamingObjectAndProperty)
{
	UReflectionTestObject* Object = NewObject<UReflectionTestObject>(GetTransientPackage(), TEXT("Oversized"));
	// 2 GiB of elements that are never touched: with its count the value passes the tag's 32-bit size.
	Object->Numbers.SetNumUninitialized(1 << 29);
	FLogCapture Log;
	FStreamMeasure Measure;
	Object->Serialize(Measure);
	EXPECT_TRUE(Measure.IsError());
	EXPECT_TRUE(Log.Contains(ELogVerbosity::Error,
		TEXT("Cannot store property Numbers of ReflectionTestObject /Engine/Transient.Oversized: its value is 2147483652 bytes, more than the 2147483647 a tagged property holds")))
		<< TCHAR_TO_UTF8(*Log.Messages(ELogVerbosity::Error));
	// Releases the 2 GiB buffer before garbage collection.
	Object->Numbers.Empty();
	Object->MarkAsGarbage();
	CollectGarbage();
}

TEST(DuplicateObject, CopiesStateResetsTransientAndRemapsInnerReferences)
{
	UPackage* Package = CreatePackage(TEXT("/Game/Tests/Duplication"));
	UReflectionTestObject* Source = MakeFilledObject();
	// Moving Source into the package gives the copy a checkable path beside it.
	Source->Rename(TEXT("Source"), Package);
	// Inner's outer is Source, so it is duplicated along with Source and references to it are
	// remapped; External lives in the package and stays shared.
	UReflectionTestObject* Inner = NewObject<UReflectionTestObject>(Source, TEXT("Inner"));
	Inner->Count = 123;
	UReflectionTestObject* External = NewObject<UReflectionTestObject>(Package, TEXT("External"));
	Source->Strong = Inner;
	Source->StrongList = {External};
	Source->Entries[0].Target = Inner;

	UReflectionTestObject* Copy = DuplicateObject(Source, Package, TEXT("Copy"));
	ASSERT_NE(Copy, nullptr);
	EXPECT_EQ(Copy->GetPathName(), FString(TEXT("/Game/Tests/Duplication.Copy")));
	ExpectSameSavedState(*Source, *Copy);
	EXPECT_EQ(Copy->TransientCounter, 3);
	UReflectionTestObject* CopiedInner = FindObject<UReflectionTestObject>(Copy, TEXT("Inner"));
	ASSERT_NE(CopiedInner, nullptr);
	EXPECT_NE(CopiedInner, Inner);
	EXPECT_EQ(CopiedInner->Count, 123);
	EXPECT_EQ(Copy->Strong, CopiedInner);
	EXPECT_EQ(Copy->Entries[0].Target, CopiedInner);
	EXPECT_EQ(Copy->StrongList[0], External);
}

TEST(DuplicateObject, OntoAnObjectOfTheSameClassAndNameReplacesItWhereItStands)
{
	UPackage* Package = CreatePackage(TEXT("/Game/Tests/DuplicationOver"));
	UReflectionTestObject* Earlier = NewObject<UReflectionTestObject>(Package, TEXT("Asset"), RF_Public);
	Earlier->Count = 1;
	Earlier->TransientCounter = 99;
	Earlier->AddToRoot();
	// The weak pointer and root flag show whether the copy reuses Earlier's memory or replaces it
	// with a new object.
	const TWeakObjectPtr<UReflectionTestObject> WeakEarlier(Earlier);
	UReflectionTestObject* Source = MakeFilledObject();

	UReflectionTestObject* Copy = DuplicateObject(Source, Package, TEXT("Asset"));
	EXPECT_EQ(Copy, Earlier);
	EXPECT_EQ(WeakEarlier.Get(), Copy);
	EXPECT_EQ(FindObject<UReflectionTestObject>(Package, TEXT("Asset")), Copy);
	ExpectSameSavedState(*Source, *Copy);
	EXPECT_EQ(Copy->TransientCounter, 3);
	EXPECT_TRUE(Copy->IsRooted());
	EXPECT_FALSE(Copy->HasAnyFlags(RF_BeginDestroyed | RF_FinishDestroyed));
	// Unrooting lets collection reclaim the object.
	Copy->RemoveFromRoot();
	CollectGarbage();
}

TEST(DuplicateObjectDeathTest, OntoAnObjectOfAnotherClassStops)
{
	UPackage* Package = CreatePackage(TEXT("/Game/Tests/DuplicationOverOther"));
	UReflectionTestObject* Source = MakeFilledObject();
	NewObject<UBulkTestObject>(Package, TEXT("Asset"));
	// EXPECT_DEATH runs the call in a child process; the output must contain "already exists" when
	// the name is held by a UBulkTestObject.
	EXPECT_DEATH(DuplicateObject(Source, Package, TEXT("Asset")), "already exists");
}
