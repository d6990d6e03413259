/*
 * Checks object naming, path lookup and garbage-collection lifetime. The naming tests cover three
 * things: generated names that stay unique within an outer, path text built from the outer chain,
 * and lookups that must return the very object created. Renames are checked, including the warning
 * logged when a name holds a path delimiter. The collection tests hang objects off a rooted object
 * through each kind of reference, then check which objects survive a CollectGarbage call. Weak
 * pointers serve as probes, since they become invalid once their target is freed.
 */
#include "CoreUObject.h"
#include "ReflectionTestTypes.h"
#include "Tests/LogCapture.h"
#include "UObject/UObjectArray.h"

#include <gtest/gtest.h>

TEST(ObjectNames, AreUniquePerOuterAndFormPaths)
{
	UPackage* Package = CreatePackage(TEXT("/Game/Tests/NamesPackage"));
	UReflectionTestObject* First = NewObject<UReflectionTestObject>(Package);
	UReflectionTestObject* Second = NewObject<UReflectionTestObject>(Package);
	EXPECT_NE(First->GetFName(), Second->GetFName());
	// With no name given, the test expects the class name without its leading U, followed by an
	// underscore and a suffix.
	EXPECT_TRUE(First->GetName().StartsWith(TEXT("ReflectionTestObject_")));

	UReflectionTestObject* Asset = NewObject<UReflectionTestObject>(Package, TEXT("Asset"));
	UReflectionTestObject* Inner = NewObject<UReflectionTestObject>(Asset, TEXT("Inner"));
	UReflectionTestObject* Deeper = NewObject<UReflectionTestObject>(Inner, TEXT("Deeper"));
	// The first level below the package is joined with '.', the second with ':', and deeper levels
	// with '.' again, giving NamesPackage.Asset:Inner.Deeper.
	EXPECT_EQ(Asset->GetPathName(), FString(TEXT("/Game/Tests/NamesPackage.Asset")));
	EXPECT_EQ(Inner->GetPathName(), FString(TEXT("/Game/Tests/NamesPackage.Asset:Inner")));
	EXPECT_EQ(Deeper->GetPathName(), FString(TEXT("/Game/Tests/NamesPackage.Asset:Inner.Deeper")));
	EXPECT_EQ(Inner->GetFullName(), FString(TEXT("ReflectionTestObject /Game/Tests/NamesPackage.Asset:Inner")));
	EXPECT_EQ(StaticFindObject(nullptr, nullptr, TEXT("/Game/Tests/NamesPackage.Asset:Inner.Deeper")), Deeper);
	// The lookup is expected to ignore case, so "asset" finds the object named Asset.
	EXPECT_EQ(FindObject<UReflectionTestObject>(Package, TEXT("asset")), Asset);
	EXPECT_EQ(Deeper->GetPackage(), Package);

	// Asset is already taken in this outer, so the rename must fail and leave Second's name
	// unchanged.
	EXPECT_FALSE(Second->Rename(TEXT("Asset")));
	EXPECT_TRUE(Second->Rename(TEXT("Renamed")));
	EXPECT_EQ(FindObject<UReflectionTestObject>(Package, TEXT("Renamed")), Second);
}

TEST(ObjectNames, ANameHoldingAPathDelimiterIsFlaggedAsOneNoPathFinds)
{
	UPackage* Package = CreatePackage(TEXT("/Game/Tests/DelimitedNames"));
	FLogCapture Log;
	// The object is still created; only a warning is logged, and its path can no longer be parsed
	// back to it.
	UReflectionTestObject* Dotted = NewObject<UReflectionTestObject>(Package, TEXT("Material.001"));
	EXPECT_EQ(Log.Messages(ELogVerbosity::Warning),
		TEXT("NewObject: the name 'Material.001' in /Game/Tests/DelimitedNames holds '.', which an object name may not hold; no path finds the object\n"));
	EXPECT_EQ(StaticFindObject(nullptr, nullptr, TEXT("/Game/Tests/DelimitedNames.Material.001")), nullptr);

	Log.Clear();
	EXPECT_TRUE(Dotted->Rename(TEXT("Left:Right")));
	EXPECT_EQ(Log.Messages(ELogVerbosity::Warning),
		TEXT("Rename: the name 'Left:Right' in /Game/Tests/DelimitedNames holds ':', which an object name may not hold; no path finds the object\n"));

	// Sanitised names, and packages whose names are paths, are not flagged.
	Log.Clear();
	EXPECT_TRUE(Dotted->Rename(TEXT("Material_001")));
	NewObject<UReflectionTestObject>(Package, TEXT("Material_002"));
	// A package name is itself a path, so its '/' characters must not trigger the warning.
	CreatePackage(TEXT("/Game/Tests/DelimitedNames2"));
	EXPECT_TRUE(Log.Messages(ELogVerbosity::Warning).IsEmpty()) << TCHAR_TO_UTF8(*Log.Messages(ELogVerbosity::Warning));
	EXPECT_EQ(StaticFindObject(nullptr, nullptr, TEXT("/Game/Tests/DelimitedNames.Material_001")), Dotted);
}

TEST(ObjectNamesDeathTest, ANameTakenInTheSameOuterStops)
{
	UPackage* Package = CreatePackage(TEXT("/Game/Tests/DuplicateName"));
	NewObject<UReflectionTestObject>(Package, TEXT("Taken"));
	// EXPECT_DEATH runs the call in a child process and matches the fatal message. The DeathTest
	// suffix lets gtest run this suite before threads exist.
	EXPECT_DEATH(NewObject<UReflectionTestObject>(Package, TEXT("Taken")), "already exists");
}

TEST(GarbageCollection, KeepsWhatIsReachableAndFreesTheRest)
{
	UReflectionTestObject* Root = NewObject<UReflectionTestObject>();
	Root->AddToRoot();
	UReflectionTestObject* ByPointer = NewObject<UReflectionTestObject>();
	UReflectionTestObject* InArray = NewObject<UReflectionTestObject>();
	UReflectionTestObject* InStruct = NewObject<UReflectionTestObject>();
	UReflectionTestObject* OnlyWeak = NewObject<UReflectionTestObject>();
	UReflectionTestObject* OnlySoft = NewObject<UReflectionTestObject>();
	// Strong, StrongList and Entries[].Target are strong references that keep their targets alive.
	// Weak and Soft are not strong and must not.
	Root->Strong = ByPointer;
	Root->StrongList.Add(InArray);
	Root->Entries.Add_GetRef(FReflectionTestEntry()).Target = InStruct;
	Root->Weak = OnlyWeak;
	Root->Soft = OnlySoft;
	const TWeakObjectPtr<UReflectionTestObject> WeakToWeak(OnlyWeak);
	const TWeakObjectPtr<UReflectionTestObject> WeakToStrong(ByPointer);
	const TWeakObjectPtr<UReflectionTestObject> WeakToStruct(InStruct);

	// Only Root is rooted, so ByPointer, InArray and InStruct survive through it, while OnlyWeak
	// and OnlySoft have no strong referrer and are freed.
	CollectGarbage();

	EXPECT_TRUE(WeakToStrong.IsValid());
	EXPECT_TRUE(WeakToStruct.IsValid());
	EXPECT_EQ(Root->StrongList[0], InArray);
	EXPECT_FALSE(WeakToWeak.IsValid());
	EXPECT_EQ(Root->Weak.Get(), nullptr);
	EXPECT_EQ(Root->Soft.Get(), nullptr);
	// The soft pointer still holds the object's path, so it is pending rather than null.
	EXPECT_TRUE(Root->Soft.IsPending());
	Root->RemoveFromRoot();
	// Once Root is unrooted, nothing reaches it, so this pass frees Root along with everything it
	// held.
	CollectGarbage();
	EXPECT_FALSE(WeakToStrong.IsValid());
}

TEST(GarbageCollection, ClearsReferencesToObjectsMarkedAsGarbage)
{
	UReflectionTestObject* Root = NewObject<UReflectionTestObject>();
	Root->AddToRoot();
	UReflectionTestObject* Doomed = NewObject<UReflectionTestObject>();
	Root->Strong = Doomed;
	Root->StrongList.Add(Doomed);
	// Marking an object as garbage makes IsValid false at once. The collector then clears the
	// strong references to it instead of letting them keep it alive.
	Doomed->MarkAsGarbage();
	EXPECT_FALSE(IsValid(Doomed));
	CollectGarbage();
	EXPECT_EQ(Root->Strong, nullptr);
	EXPECT_EQ(Root->StrongList[0], nullptr);
	Root->RemoveFromRoot();
}

TEST(GarbageCollection, AReusedSlotNeverRevivesAnOldWeakPointer)
{
	UReflectionTestObject* First = NewObject<UReflectionTestObject>();
	// The unique ID is used as the object's index in GUObjectArray.
	const int32 Slot = First->GetUniqueID();
	const TWeakObjectPtr<UReflectionTestObject> Weak(First);
	CollectGarbage();
	// Freed slots are reused, so one of the next objects lands in the old slot.
	UReflectionTestObject* Reusing = nullptr;
	// The attempts are capped at the array size, so an unreused slot ends in the assertion failure
	// below rather than an endless loop.
	for (int32 Attempt = 0; Attempt < GUObjectArray.GetObjectArrayNum() && !Reusing; ++Attempt)
	{
		UReflectionTestObject* Next = NewObject<UReflectionTestObject>();
		Reusing = Next->GetUniqueID() == Slot ? Next : nullptr;
	}
	ASSERT_NE(Reusing, nullptr);
	// Reusing now sits at First's index, yet the old weak pointer must stay invalid and not
	// resolve to it.
	EXPECT_FALSE(Weak.IsValid());
	EXPECT_EQ(Weak.Get(), nullptr);
}

TEST(GarbageCollection, InnerObjectsKeepTheirOuterAlive)
{
	UPackage* Package = CreatePackage(TEXT("/Game/Tests/OuterAlive"));
	UReflectionTestObject* Outer = NewObject<UReflectionTestObject>(Package, TEXT("Outer"));
	UReflectionTestObject* Inner = NewObject<UReflectionTestObject>(Outer, TEXT("Inner"));
	// Only Inner is rooted; Outer and the package must stay alive because an inner object reaches
	// its outer.
	Inner->AddToRoot();
	const TWeakObjectPtr<UReflectionTestObject> WeakOuter(Outer);
	CollectGarbage();
	EXPECT_TRUE(WeakOuter.IsValid());
	Inner->RemoveFromRoot();
	CollectGarbage();
	EXPECT_FALSE(WeakOuter.IsValid());
	// With the root gone, the package also becomes unreachable and is freed, so lookup by name
	// finds nothing.
	EXPECT_EQ(FindPackage(nullptr, TEXT("/Game/Tests/OuterAlive")), nullptr);
}
