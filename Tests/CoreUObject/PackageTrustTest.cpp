// A package file is the user's, not ours: what a load reads from it is checked before it is used.
// A reference to an object of another class loads as null with a warning; a table entry or an
// object index outside its table refuses the package with a message.
#include "BulkTestObject.h"
#include "CoreUObject.h"
#include "Misc/FileHelper.h"
#include "ReferenceTestObject.h"
#include "ReflectionTestTypes.h"
#include "Tests/LogCapture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <string>

namespace
{
	class PackageTrust : public testing::Test
	{
	protected:
		void SetUp() override
		{
			const testing::TestInfo* Info = testing::UnitTest::GetInstance()->current_test_info();
			Directory = std::filesystem::path(testing::TempDir()) / (std::string("PackageTrust_") + Info->name());
			std::filesystem::remove_all(Directory);
			std::filesystem::create_directories(Directory);
		}
		void TearDown() override
		{
			CollectGarbage();
			std::filesystem::remove_all(Directory);
		}

		FString File(const std::string& Name) const { return FString(UTF8_TO_TCHAR((Directory / Name).c_str())); }

		/** Saves Object's package to Name and collects it; the file is all that is left. */
		FString SaveAndForget(UObject* Object, const char* Name)
		{
			const FString Filename = File(Name);
			const FString PackageName = Object->GetPackage()->GetName();
			FSavePackageArgs Args;
			EXPECT_TRUE(UPackage::SavePackage(Object->GetPackage(), Object, *Filename, Args));
			Object->ClearFlags(RF_Standalone);
			CollectGarbage();
			EXPECT_EQ(FindPackage(nullptr, *PackageName), nullptr);
			return Filename;
		}

		/** A package /Game/Trust/Holder whose one object refers, in every form, to /Game/Trust/Target.Target, a bulk object. */
		FString SaveHolderOfTarget()
		{
			UBulkTestObject* Target = NewObject<UBulkTestObject>(CreatePackage(TEXT("/Game/Trust/Target")), TEXT("Target"), RF_Public | RF_Standalone);
			Target->AddToRoot();
			UReferenceTestObject* Holder = NewObject<UReferenceTestObject>(CreatePackage(TEXT("/Game/Trust/Holder")), TEXT("Holder"), RF_Public | RF_Standalone);
			Holder->Bulk = Target;
			Holder->BulkList = {Target, nullptr};
			Holder->WeakBulk = Target;
			Holder->SoftBulk = Target;
			const FString Filename = SaveAndForget(Holder, "Holder.uasset");
			Target->RemoveFromRoot();
			Target->ClearFlags(RF_Standalone);
			Target->GetPackage()->MarkAsGarbage();
			Target->MarkAsGarbage();
			CollectGarbage();
			return Filename;
		}

		std::filesystem::path Directory;
	};

	/** Text as an FString is stored: its length with the terminator, its bytes, the terminator. */
	TArray<uint8> StoredString(const char* Text)
	{
		const int32 Count = static_cast<int32>(std::strlen(Text)) + 1;
		TArray<uint8> Bytes;
		Bytes.Append(reinterpret_cast<const uint8*>(&Count), 4);
		Bytes.Append(reinterpret_cast<const uint8*>(Text), Count);
		return Bytes;
	}

	/** Where Part starts in Bytes, when it occurs exactly once; else INDEX_NONE. */
	int32 FindOnce(const TArray<uint8>& Bytes, const TArray<uint8>& Part)
	{
		int32 Found = INDEX_NONE;
		for (int32 At = 0; At + Part.Num() <= Bytes.Num(); ++At)
		{
			if (FMemory::Memcmp(Bytes.GetData() + At, Part.GetData(), Part.Num()) == 0)
			{
				if (Found != INDEX_NONE)
				{
					return INDEX_NONE;
				}
				Found = At;
			}
		}
		return Found;
	}

	/**
	 * The export entry of a package with one export, as the header stores it after its class and
	 * name: outer index, flags, data offset, data size. The data runs from the end of the header
	 * to the end of the file.
	 */
	int32 FindExportOuterIndex(const TArray<uint8>& Bytes)
	{
		int32 Found = INDEX_NONE;
		for (int32 At = 0; At + 24 <= Bytes.Num(); ++At)
		{
			int64 Offset = 0, Size = 0;
			FMemory::Memcpy(&Offset, Bytes.GetData() + At + 8, 8);
			FMemory::Memcpy(&Size, Bytes.GetData() + At + 16, 8);
			if (Offset == At + 24 && Offset + Size == Bytes.Num())
			{
				if (Found != INDEX_NONE)
				{
					return INDEX_NONE;
				}
				Found = At;
			}
		}
		return Found;
	}

	/** Bytes with the stored string Old replaced by New, the export's data offset following the shift. */
	TArray<uint8> ReplaceExportClass(const TArray<uint8>& Bytes, const char* Old, const char* New)
	{
		const int32 Entry = FindExportOuterIndex(Bytes);
		const TArray<uint8> OldBytes = StoredString(Old);
		const int32 At = FindOnce(Bytes, OldBytes);
		if (Entry == INDEX_NONE || At == INDEX_NONE || At > Entry)
		{
			ADD_FAILURE() << "the export's class " << Old << " is not where a one-export header keeps it";
			return Bytes;
		}
		const TArray<uint8> NewBytes = StoredString(New);
		TArray<uint8> Result(Bytes.GetData(), At);
		Result.Append(NewBytes);
		Result.Append(Bytes.GetData() + At + OldBytes.Num(), Bytes.Num() - At - OldBytes.Num());
		const int32 Shift = NewBytes.Num() - OldBytes.Num();
		const int64 Offset = Result.Num() - (Bytes.Num() - (Entry + 24));
		FMemory::Memcpy(Result.GetData() + Entry + Shift + 8, &Offset, 8);
		return Result;
	}

	TArray<uint8> WithInt32At(const TArray<uint8>& Bytes, int32 At, int32 Value)
	{
		TArray<uint8> Result = Bytes;
		FMemory::Memcpy(Result.GetData() + At, &Value, 4);
		return Result;
	}
}

TEST_F(PackageTrust, AReferenceToAnObjectOfAnotherClassLoadsAsNullWithAWarning)
{
	const FString Filename = SaveHolderOfTarget();
	// Where the holder's references point, the user's project now has an object of another class.
	UReflectionTestObject* Impostor = NewObject<UReflectionTestObject>(CreatePackage(TEXT("/Game/Trust/Target")), TEXT("Target"), RF_Public);
	Impostor->AddToRoot();

	FLogCapture Log;
	UPackage* Package = LoadPackage(nullptr, *Filename, LOAD_None);
	ASSERT_NE(Package, nullptr);
	UReferenceTestObject* Holder = FindObject<UReferenceTestObject>(Package, TEXT("Holder"));
	ASSERT_NE(Holder, nullptr);
	EXPECT_EQ(Holder->Bulk, nullptr);
	ASSERT_EQ(Holder->BulkList.Num(), 2);
	EXPECT_EQ(Holder->BulkList[0], nullptr);
	EXPECT_EQ(Holder->BulkList[1], nullptr);
	EXPECT_EQ(Holder->WeakBulk.Get(), nullptr);
	// A soft reference keeps its path, but never hands out the object as a class it is not.
	EXPECT_EQ(Holder->SoftBulk.ToString(), FString(TEXT("/Game/Trust/Target.Target")));
	EXPECT_EQ(Holder->SoftBulk.Get(), nullptr);
	EXPECT_EQ(Holder->SoftBulk.LoadSynchronous(), nullptr);
	// One warning per reference, naming the package, the property and the object.
	EXPECT_EQ(Log.Count(ELogVerbosity::Warning, TEXT("/Game/Trust/Holder: ")), 3) << TCHAR_TO_UTF8(*Log.Messages(ELogVerbosity::Warning));
	for (const TCHAR* Property : {TEXT("ReferenceTestObject.Bulk"), TEXT("ReferenceTestObject.WeakBulk"), TEXT("BulkList")})
	{
		const FString Expected = FString::Printf(
			TEXT("%s refers to /Game/Trust/Target.Target, a ReflectionTestObject where a BulkTestObject is expected; the reference is left empty"), Property);
		EXPECT_EQ(Log.Count(ELogVerbosity::Warning, Expected), 1) << TCHAR_TO_UTF8(Property);
	}
	Impostor->RemoveFromRoot();
}

TEST_F(PackageTrust, AReferenceToAnObjectOfThePropertysClassLoads)
{
	const FString Filename = SaveHolderOfTarget();
	UBulkTestObject* Target = NewObject<UBulkTestObject>(CreatePackage(TEXT("/Game/Trust/Target")), TEXT("Target"), RF_Public);
	Target->AddToRoot();

	FLogCapture Log;
	UPackage* Package = LoadPackage(nullptr, *Filename, LOAD_None);
	ASSERT_NE(Package, nullptr);
	UReferenceTestObject* Holder = FindObject<UReferenceTestObject>(Package, TEXT("Holder"));
	ASSERT_NE(Holder, nullptr);
	EXPECT_EQ(Holder->Bulk, Target);
	EXPECT_EQ(Holder->BulkList, (TArray<TObjectPtr<UBulkTestObject>>{Target, nullptr}));
	EXPECT_EQ(Holder->WeakBulk.Get(), Target);
	EXPECT_EQ(Holder->SoftBulk.Get(), Target);
	EXPECT_TRUE(Log.Messages(ELogVerbosity::Warning).IsEmpty()) << TCHAR_TO_UTF8(*Log.Messages(ELogVerbosity::Warning));
	Target->RemoveFromRoot();
}

TEST_F(PackageTrust, AnExportTableEntryOutsideWhatCanBeLoadedRefusesThePackage)
{
	UBulkTestObject* Object = NewObject<UBulkTestObject>(CreatePackage(TEXT("/Game/Trust/Entry")), TEXT("Entry"), RF_Public | RF_Standalone);
	Object->Value = 3;
	TArray<uint8> Bytes;
	ASSERT_TRUE(FFileHelper::LoadFileToArray(Bytes, *SaveAndForget(Object, "Entry.uasset")));
	const char* ClassPath = "/Script/CoreUObjectTestTypes.BulkTestObject";
	const int32 Outer = FindExportOuterIndex(Bytes);
	ASSERT_NE(Outer, INDEX_NONE);
	struct FCase
	{
		const char* Name;
		TArray<uint8> Bytes;
		const TCHAR* Reason;
	};
	const FCase Cases[] = {
		{"abstract class", ReplaceExportClass(Bytes, ClassPath, "/Script/CoreUObject.Object"),
			TEXT("Entry is of class /Script/CoreUObject.Object, of which a package cannot hold objects")},
		{"package class", ReplaceExportClass(Bytes, ClassPath, "/Script/CoreUObject.Package"),
			TEXT("Entry is of class /Script/CoreUObject.Package, of which a package cannot hold objects")},
		{"reflection type", ReplaceExportClass(Bytes, ClassPath, "/Script/CoreUObject.Class"),
			TEXT("Entry is of class /Script/CoreUObject.Class, of which a package cannot hold objects")},
		{"an object that is not a class", ReplaceExportClass(Bytes, ClassPath, "/Script/CoreUObject"),
			TEXT("class /Script/CoreUObject of Entry is not loaded")},
		{"unknown class", ReplaceExportClass(Bytes, ClassPath, "/Script/Nowhere.Thing"), TEXT("class /Script/Nowhere.Thing of Entry is not loaded")},
		{"outer after the export", WithInt32At(Bytes, Outer, 1), TEXT("the outer of Entry is damaged")},
		{"negative outer", WithInt32At(Bytes, Outer, -1), TEXT("the outer of Entry is damaged")},
		{"outer at INT_MIN", WithInt32At(Bytes, Outer, std::numeric_limits<int32>::min()), TEXT("the outer of Entry is damaged")},
		{"outer at INT_MAX", WithInt32At(Bytes, Outer, std::numeric_limits<int32>::max()), TEXT("the outer of Entry is damaged")},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		const FString Filename = File(std::string(Case.Name) + ".uasset");
		ASSERT_TRUE(FFileHelper::SaveArrayToFile(Case.Bytes, *Filename));
		FLogCapture Log;
		EXPECT_EQ(LoadPackage(nullptr, *Filename, LOAD_None), nullptr);
		EXPECT_EQ(Log.Count(ELogVerbosity::Warning, FString(TEXT("Failed to load package ")) + Filename + TEXT(": ") + Case.Reason), 1)
			<< TCHAR_TO_UTF8(*Log.Messages(ELogVerbosity::Warning));
		EXPECT_EQ(FindObject<UObject>(nullptr, TEXT("/Game/Trust/Entry.Entry")), nullptr);
		CollectGarbage();
	}
}

TEST_F(PackageTrust, AnObjectIndexOutsideTheTablesRefusesThePackage)
{
	UBulkTestObject* Target = NewObject<UBulkTestObject>(CreatePackage(TEXT("/Game/Trust/Outside")), TEXT("Outside"), RF_Public);
	Target->AddToRoot();
	UReferenceTestObject* Holder = NewObject<UReferenceTestObject>(CreatePackage(TEXT("/Game/Trust/Indexed")), TEXT("Indexed"), RF_Public | RF_Standalone);
	Holder->Bulk = Target;
	TArray<uint8> Bytes;
	ASSERT_TRUE(FFileHelper::LoadFileToArray(Bytes, *SaveAndForget(Holder, "Indexed.uasset")));
	// The tagged value of Bulk: its type signature, the value's size (4), then the index (-1, the one import).
	const int32 Signature = FindOnce(Bytes, StoredString("ObjectProperty(BulkTestObject)"));
	ASSERT_NE(Signature, INDEX_NONE);
	const int32 Index = Signature + StoredString("ObjectProperty(BulkTestObject)").Num() + 4;
	int32 Saved = 0;
	FMemory::Memcpy(&Saved, Bytes.GetData() + Index, 4);
	ASSERT_EQ(Saved, -1);
	for (const int32 Value : {std::numeric_limits<int32>::min(), std::numeric_limits<int32>::min() + 1, -2, 2, std::numeric_limits<int32>::max()})
	{
		SCOPED_TRACE(Value);
		const FString Filename = File("Index" + std::to_string(Value) + ".uasset");
		ASSERT_TRUE(FFileHelper::SaveArrayToFile(WithInt32At(Bytes, Index, Value), *Filename));
		FLogCapture Log;
		EXPECT_EQ(LoadPackage(nullptr, *Filename, LOAD_None), nullptr);
		EXPECT_EQ(Log.Count(ELogVerbosity::Warning, FString(TEXT("Failed to load package ")) + Filename + TEXT(": the data of Indexed is damaged")), 1)
			<< TCHAR_TO_UTF8(*Log.Messages(ELogVerbosity::Warning));
		CollectGarbage();
	}
	Target->RemoveFromRoot();
}

TEST_F(PackageTrust, AnExportTakesOnlyTheFlagsASaveWritesFromTheFile)
{
	UBulkTestObject* Object = NewObject<UBulkTestObject>(CreatePackage(TEXT("/Game/Trust/Flags")), TEXT("Flags"), RF_Public | RF_Standalone);
	TArray<uint8> Bytes;
	ASSERT_TRUE(FFileHelper::LoadFileToArray(Bytes, *SaveAndForget(Object, "Flags.uasset")));
	const int32 Outer = FindExportOuterIndex(Bytes);
	ASSERT_NE(Outer, INDEX_NONE);
	// Every bit set: a default object, rooted, already being destroyed, and so on.
	const FString Filename = File("AllFlags.uasset");
	ASSERT_TRUE(FFileHelper::SaveArrayToFile(WithInt32At(Bytes, Outer + 4, -1), *Filename));

	UPackage* Package = LoadPackage(nullptr, *Filename, LOAD_None);
	ASSERT_NE(Package, nullptr);
	UBulkTestObject* Loaded = FindObject<UBulkTestObject>(Package, TEXT("Flags"));
	ASSERT_NE(Loaded, nullptr);
	EXPECT_TRUE(Loaded->HasAllFlags(RF_Public | RF_Standalone | RF_Transactional | RF_WasLoaded));
	EXPECT_FALSE(Loaded->HasAnyFlags(RF_ClassDefaultObject | RF_ArchetypeObject | RF_BeginDestroyed | RF_FinishDestroyed | RF_MarkAsRootSet));
	EXPECT_FALSE(Loaded->IsRooted());

	// Collected as any loaded object is.
	const FWeakObjectPtr Weak(Loaded);
	Loaded->ClearFlags(RF_Standalone);
	CollectGarbage();
	EXPECT_EQ(Weak.Get(), nullptr);
}
