/*
 * Checks the reflection data generated for the test types: registration of a class under its
 * /Script path, class and property flags and metadata, property order, reading and writing members
 * through FProperty, and CastField across the property class hierarchy. Most tests only inspect
 * StaticClass data; the value-access test is the one that creates an object.
 */
#include "CoreUObject.h"
#include "ClassDeclarationTestTypes.h"
#include "ReflectionTestTypes.h"

#include <gtest/gtest.h>

TEST(Reflection, ClassIsRegisteredUnderItsScriptPackage)
{
	// A null outer with a full path finds the class, and it must be the same object that
	// StaticClass returns.
	UClass* Class = FindObject<UClass>(nullptr, TEXT("/Script/CoreUObjectTestTypes.ReflectionTestObject"));
	ASSERT_NE(Class, nullptr);
	EXPECT_EQ(Class, UReflectionTestObject::StaticClass());
	EXPECT_EQ(Class->GetSuperClass(), UObject::StaticClass());
	EXPECT_TRUE(Class->HasAllClassFlags(CLASS_Native | CLASS_RequiredAPI | CLASS_MatchedSerializers));
	EXPECT_EQ(Class->GetMetaData(TEXT("BlueprintType")), FString(TEXT("true")));
	EXPECT_TRUE(Class->GetMetaData(TEXT("ToolTip")).StartsWith(TEXT("Every kind of reflected member")));
	EXPECT_EQ(FReflectionTestEntry::StaticStruct(), FindObject<UScriptStruct>(nullptr, TEXT("/Script/CoreUObjectTestTypes.ReflectionTestEntry")));
}

TEST(Reflection, PropertiesCarryFlagsAndMetadataFromTheHeader)
{
	UClass* Class = UReflectionTestObject::StaticClass();
	struct FCase
	{
		const TCHAR* Name;
		const TCHAR* CppType;
		EPropertyFlags Required;
		EPropertyFlags Forbidden;
		const TCHAR* Category;
	};
	// Required flags must all be set and Forbidden flags none of them. An empty Category expects
	// no Category metadata.
	const FCase Cases[] = {
		{TEXT("Count"), TEXT("int32"), CPF_Edit | CPF_EditConst, CPF_Transient, TEXT("Counts")},
		{TEXT("Scale"), TEXT("float"), CPF_Edit, CPF_EditConst, TEXT("Counts")},
		{TEXT("Entries"), TEXT("TArray<FReflectionTestEntry>"), CPF_Edit | CPF_EditFixedSize, CPF_EditConst, TEXT("Links")},
		{TEXT("Strong"), TEXT("TObjectPtr<UObject>"), CPF_None, CPF_Edit, TEXT("")},
		{TEXT("Soft"), TEXT("TSoftObjectPtr<UObject>"), CPF_None, CPF_Edit, TEXT("")},
		{TEXT("TransientCounter"), TEXT("int32"), CPF_Transient, CPF_Edit, TEXT("")},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(TCHAR_TO_UTF8(Case.Name));
		FProperty* Property = Class->FindPropertyByName(FName(Case.Name));
		ASSERT_NE(Property, nullptr);
		EXPECT_EQ(Property->GetCPPType(), FString(Case.CppType));
		EXPECT_TRUE(Property->HasAllPropertyFlags(Case.Required));
		EXPECT_FALSE(Property->HasAnyPropertyFlags(Case.Forbidden));
		EXPECT_EQ(Property->GetMetaData(TEXT("Category")), FString(Case.Category));
	}
	FProperty* Scale = Class->FindPropertyByName(TEXT("Scale"));
	EXPECT_EQ(Scale->GetMetaData(TEXT("ClampMin")), FString(TEXT("0")));
	EXPECT_EQ(Scale->GetMetaData(TEXT("DisplayName")), FString(TEXT("Scale Factor")));
	EXPECT_EQ(Scale->GetMetaData(TEXT("ToolTip")), FString(TEXT("Scale the artist may edit.")));
	EXPECT_EQ(Class->FindPropertyByName(TEXT("Count"))->GetMetaData(TEXT("ToolTip")), FString(TEXT("A count shown read-only.")));
	// NativeOnly must not be among the reflected properties.
	EXPECT_EQ(Class->FindPropertyByName(TEXT("NativeOnly")), nullptr);
}

TEST(Reflection, PropertiesAreListedInDeclarationOrder)
{
	TArray<FString> Names;
	for (TFieldIterator<FProperty> It(UReflectionTestObject::StaticClass()); It; ++It)
	{
		Names.Add(It->GetName());
	}
	// Only the first two names and the last are checked, so members added in between do not break
	// the test.
	ASSERT_GE(Names.Num(), 3);
	EXPECT_EQ(Names[0], FString(TEXT("Count")));
	EXPECT_EQ(Names[1], FString(TEXT("Scale")));
	EXPECT_EQ(Names.Last(), FString(TEXT("TransientCounter")));
}

TEST(Reflection, ValueAccessThroughPropertiesReachesTheMembers)
{
	UReflectionTestObject* Object = NewObject<UReflectionTestObject>();
	FIntProperty* Count = CastField<FIntProperty>(Object->GetClass()->FindPropertyByName(TEXT("Count")));
	ASSERT_NE(Count, nullptr);
	// Writing through the property's offset must land in the C++ member, which shows that the
	// offset and type match.
	Count->SetPropertyValue(Count->ContainerPtrToValuePtr<void>(Object), 42);
	EXPECT_EQ(Object->Count, 42);
	FArrayProperty* Numbers = CastField<FArrayProperty>(Object->GetClass()->FindPropertyByName(TEXT("Numbers")));
	ASSERT_NE(Numbers, nullptr);
	// SetNum grows the array in place, and the new elements read as zero.
	Numbers->SetNum(Numbers->ContainerPtrToValuePtr<void>(Object), 3);
	EXPECT_EQ(Object->Numbers.Num(), 3);
	EXPECT_EQ(Object->Numbers[2], 0);
}

// Transient and Config pass from the abstract base to its subclass, while Abstract and
// ClassGroupNames metadata stay with the base. HideCategories is set per class.
TEST(Reflection, ClassDeclarationsBecomeFlagsConfigurationAndMetadata)
{
	const UClass* Base = UClassDeclarationTestBase::StaticClass();
	EXPECT_TRUE(Base->HasAllClassFlags(CLASS_Abstract | CLASS_Transient | CLASS_Config));
	EXPECT_EQ(Base->ClassConfigName, FName(TEXT("Game")));
	EXPECT_EQ(Base->GetMetaData(TEXT("HideCategories")), FString(TEXT("Object")));
	EXPECT_EQ(Base->GetMetaData(TEXT("ClassGroupNames")), FString(TEXT("Testing Tools")));
	// The base lacks CLASS_HasInstancedReference, which the derived class has alongside its Inline
	// property.
	EXPECT_FALSE(Base->HasAnyClassFlags(CLASS_HasInstancedReference));

	const UClass* Derived = UClassDeclarationTestObject::StaticClass();
	EXPECT_TRUE(Derived->HasAllClassFlags(CLASS_Transient | CLASS_Config | CLASS_HasInstancedReference)) << "transient and config come from the abstract super";
	EXPECT_FALSE(Derived->HasAnyClassFlags(CLASS_Abstract)) << "abstract is the declaring class's alone";
	EXPECT_EQ(Derived->ClassConfigName, FName(TEXT("Game")));
	EXPECT_EQ(Derived->GetMetaData(TEXT("HideCategories")), FString(TEXT("Input Physics")));
	EXPECT_EQ(Derived->GetMetaData(TEXT("IsConversionRoot")), FString(TEXT("true")));
	EXPECT_EQ(Derived->GetMetaData(TEXT("IgnoreCategoryKeywordsInSubclasses")), FString(TEXT("true")));
	EXPECT_EQ(Derived->GetMetaData(TEXT("ClassGroupNames")), FString()) << "class metadata is not inherited";

	const FProperty* Inline = Derived->FindPropertyByName(TEXT("Inline"));
	const FProperty* Referenced = Derived->FindPropertyByName(TEXT("Referenced"));
	ASSERT_NE(Inline, nullptr);
	ASSERT_NE(Referenced, nullptr);
	// Only Inline carries the instanced flags and EditInline metadata; Referenced has neither.
	EXPECT_TRUE(Inline->HasAllPropertyFlags(CPF_InstancedReference | CPF_ExportObject));
	EXPECT_EQ(Inline->GetMetaData(TEXT("EditInline")), FString(TEXT("true")));
	EXPECT_EQ(Referenced->GetMetaData(TEXT("EditInline")), FString());

	const UClass* Editor = UClassDeclarationTestEditorObject::StaticClass();
	// A class can name a different config, Editor instead of Game, while keeping the transient and
	// config flags.
	EXPECT_EQ(Editor->ClassConfigName, FName(TEXT("Editor")));
	EXPECT_TRUE(Editor->HasAllClassFlags(CLASS_Transient | CLASS_Config | CLASS_HasInstancedReference));
}

TEST(Reflection, CastFieldAnswersByThePropertysClassAndItsSupers)
{
	UClass* Class = UReflectionTestObject::StaticClass();
	FProperty* Count = Class->FindPropertyByName(TEXT("Count"));
	FProperty* Label = Class->FindPropertyByName(TEXT("Label"));
	FProperty* Soft = Class->FindPropertyByName(TEXT("Soft"));
	ASSERT_NE(Count, nullptr);
	ASSERT_NE(Label, nullptr);
	ASSERT_NE(Soft, nullptr);
	// CastField returns the property only when its class is the target class or derives from it;
	// otherwise it returns null.
	EXPECT_EQ(CastField<FIntProperty>(Count), Count);
	EXPECT_EQ(CastField<FFloatProperty>(Count), nullptr);
	EXPECT_EQ(CastField<FStrProperty>(Count), nullptr);
	// The const overload must answer the same way as the non-const one.
	EXPECT_EQ(CastField<FStrProperty>(static_cast<const FProperty*>(Label)), Label);
	EXPECT_EQ(CastField<FNameProperty>(Label), nullptr);
	EXPECT_EQ(CastField<FProperty>(Label), Label);
	// A soft reference is an object property of a kind, not a strong one.
	EXPECT_EQ(CastField<FObjectPropertyBase>(Soft), Soft);
	EXPECT_EQ(CastField<FSoftObjectProperty>(Soft), Soft);
	EXPECT_EQ(CastField<FObjectProperty>(Soft), nullptr);
	FProperty* Strong = Class->FindPropertyByName(TEXT("Strong"));
	ASSERT_NE(Strong, nullptr);
	EXPECT_EQ(CastField<FObjectPropertyBase>(Strong), Strong);
	EXPECT_EQ(CastField<FObjectProperty>(Strong), Strong);
	EXPECT_EQ(CastField<FSoftObjectProperty>(Strong), nullptr);
	// A null field casts to null rather than being inspected.
	EXPECT_EQ(CastField<FIntProperty>(static_cast<FProperty*>(nullptr)), nullptr);
}
