// The runtime module's placeable classes as the editor reads them from reflection: class flags, the
// configuration file, the class metadata the details panel and the placement tools look at, and the
// instanced component references.

#include "SubdivActor.h"
#include "SubdivComponent.h"

#include "CoreMinimal.h"
#include "UObject/Class.h"
#include "UObject/UnrealType.h"

#include <gtest/gtest.h>

namespace
{
	/** Metadata keys of Class other than the ones every class gets from its header (tool-tip, include paths). */
	TMap<FName, FString> DeclaredMetaData(const UStruct& Struct)
	{
		// FString's != ignores case, so any spelling of the three header-generated keys is dropped
		// and only the keys from the class or property specifiers remain.
		TMap<FName, FString> Declared;
		for (const TPair<FName, FString>& Pair : Struct.GetMetaDataMap())
		{
			const FString Key = Pair.Key.ToString();
			if (Key != TEXT("ToolTip") && Key != TEXT("IncludePath") && Key != TEXT("ModuleRelativePath"))
			{
				Declared.Add(Pair.Key, Pair.Value);
			}
		}
		return Declared;
	}

	bool SameMetaData(const TMap<FName, FString>& A, const TMap<FName, FString>& B)
	{
		// The count check comes first, so a B with extra keys fails. The loop then only has to
		// confirm that each key of A exists in B.
		if (A.Num() != B.Num())
		{
			return false;
		}
		for (const TPair<FName, FString>& Pair : A)
		{
			const FString* Other = B.Find(Pair.Key);
			// Values must match exactly, case included, so "True" would not match an expected
			// "true".
			if (!Other || !Other->Equals(Pair.Value, ESearchCase::CaseSensitive))
			{
				return false;
			}
		}
		return true;
	}

	// Used only as a failure message. It lists the pairs in map iteration order, each written as
	// "Key=Value; ".
	std::string Describe(const TMap<FName, FString>& MetaData)
	{
		std::string Text;
		for (const TPair<FName, FString>& Pair : MetaData)
		{
			Text += TCHAR_TO_UTF8(*Pair.Key.ToString());
			Text += "=";
			Text += TCHAR_TO_UTF8(*Pair.Value);
			Text += "; ";
		}
		return Text;
	}
}

TEST(SubdivReflectedClasses, TheActorIsAConfigConversionRootHoldingAnInstancedComponent)
{
	const UClass* Class = ASubdivActor::StaticClass();
	// This compares the whole flag set, so any extra flag such as CLASS_Abstract fails the test.
	// The component test below uses HasAllClassFlags instead, because it inherits flags.
	EXPECT_EQ(Class->ClassFlags, CLASS_Config | CLASS_MatchedSerializers | CLASS_Native | CLASS_RequiredAPI | CLASS_HasInstancedReference);
	EXPECT_EQ(Class->ClassConfigName, FName(TEXT("Engine")));
	const TMap<FName, FString> Expected = {
		{TEXT("HideCategories"), TEXT("Input")},
		{TEXT("IgnoreCategoryKeywordsInSubclasses"), TEXT("true")},
		{TEXT("IsConversionRoot"), TEXT("true")},
	};
	// On failure the message prints the actual declared keys, so a missing or extra specifier
	// shows up by name.
	EXPECT_TRUE(SameMetaData(DeclaredMetaData(*Class), Expected)) << Describe(DeclaredMetaData(*Class));
	// The tool-tip is filtered out of the declared set, so it is checked here on its own, only for
	// being present.
	EXPECT_FALSE(Class->GetMetaData(TEXT("ToolTip")).IsEmpty());

	const FProperty* Component = Class->FindPropertyByName(TEXT("SubdivComponent"));
	ASSERT_NE(Component, nullptr);
	// Instanced and exported, but not transient (next line), so the component is written out with
	// the actor when it is saved.
	EXPECT_TRUE(Component->HasAllPropertyFlags(CPF_Edit | CPF_EditConst | CPF_BlueprintVisible | CPF_BlueprintReadOnly | CPF_InstancedReference | CPF_ExportObject));
	EXPECT_FALSE(Component->HasAnyPropertyFlags(CPF_Transient));
	EXPECT_EQ(Component->GetMetaData(TEXT("EditInline")), FString(TEXT("true")));
	EXPECT_EQ(Component->GetMetaData(TEXT("AllowPrivateAccess")), FString(TEXT("true")));
	EXPECT_EQ(Component->GetMetaData(TEXT("Category")), FString(TEXT("SubdivActor")));
}

TEST(SubdivReflectedClasses, TheComponentAddsDefaultToInstancedToTheMeshComponentsFlags)
{
	const UClass* Class = USubdivComponent::StaticClass();
	const UClass* Super = Class->GetSuperClass();
	ASSERT_NE(Super, nullptr);
	EXPECT_EQ(Super->GetName(), FString(TEXT("MeshComponent")));
	// CLASS_Inherit masks the superclass flags that pass down to subclasses. The component must
	// carry all of them plus its own.
	const EClassFlags Inherited = Super->ClassFlags & CLASS_Inherit;
	EXPECT_TRUE(Class->HasAllClassFlags(Inherited | CLASS_DefaultToInstanced | CLASS_MatchedSerializers | CLASS_Native | CLASS_RequiredAPI));
	EXPECT_FALSE(Class->HasAnyClassFlags(CLASS_Abstract | CLASS_Transient));
	const TMap<FName, FString> Expected = {
		{TEXT("BlueprintSpawnableComponent"), TEXT("true")},
		{TEXT("ClassGroupNames"), TEXT("Rendering")},
		{TEXT("HideCategories"), TEXT("Mobility Trigger")},
	};
	EXPECT_TRUE(SameMetaData(DeclaredMetaData(*Class), Expected)) << Describe(DeclaredMetaData(*Class));

	const FProperty* Source = Class->FindPropertyByName(TEXT("SourceSkeletalMeshComponent"));
	ASSERT_NE(Source, nullptr);
	EXPECT_TRUE(Source->HasAllPropertyFlags(CPF_Edit | CPF_BlueprintVisible | CPF_InstancedReference | CPF_ExportObject));
	EXPECT_EQ(Source->GetMetaData(TEXT("EditInline")), FString(TEXT("true"))) << "an instanced reference is edited inline";
	// The class-level flag follows from having an instanced-reference property such as the source
	// above.
	EXPECT_TRUE(Class->HasAnyClassFlags(CLASS_HasInstancedReference));
}
