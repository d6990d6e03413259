#include "CoreMinimal.h"
#include "Misc/PackageName.h"
#include "Misc/Parse.h"
#include "Misc/SelfRegisteringExec.h"
#include "UObject/Class.h"
#include "UObject/UObjectGlobals.h"
#include "UObject/UnrealType.h"

namespace
{
	/** The category a property is listed under: its Category metadata, else its owner's name. */
	FString CategoryOf(const FProperty* Property)
	{
		const FString& Category = Property->GetMetaData(TEXT("Category"));
		return Category.IsEmpty() ? Property->GetOwnerStruct()->GetName() : Category;
	}

	/** Writes every reflected property as Name=Value, grouped by category in order of first use. */
	void DumpProperties(UObject* Object, FOutputDevice& Ar)
	{
		Ar.Logf(TEXT("*** Property dump for object '%s' ***"), *Object->GetFullName());
		const TArray<FProperty*> Properties = Object->GetClass()->GetAllProperties();
		TArray<FString> Categories;
		for (const FProperty* Property : Properties)
		{
			Categories.AddUnique(CategoryOf(Property));
		}
		for (const FString& Category : Categories)
		{
			Ar.Logf(TEXT("=== %s properties ==="), *Category);
			for (const FProperty* Property : Properties)
			{
				if (CategoryOf(Property) != Category)
				{
					continue;
				}
				for (int32 Index = 0; Index < Property->ArrayDim; ++Index)
				{
					FString Value;
					Property->ExportText_InContainer(Index, Value, Object, nullptr, Object, PPF_IncludeTransient);
					Ar.Logf(TEXT("  %s=%s"), *Property->GetName(), *Value);
				}
			}
		}
	}

	/** The engine's "obj" console commands. */
	class FObjExec final : public FSelfRegisteringExec
	{
	public:
		virtual bool Exec(UWorld*, const TCHAR* Cmd, FOutputDevice& Ar) override
		{
			if (!FParse::Command(&Cmd, TEXT("obj")))
			{
				return false;
			}
			if (FParse::Command(&Cmd, TEXT("dump")))
			{
				FString Path;
				if (!FParse::Token(Cmd, Path))
				{
					Ar.Log(ELogVerbosity::Error, FString(TEXT("Usage: obj dump <object path>")));
					return true;
				}
				UObject* Object = FindObjectForDump(Path);
				if (!Object)
				{
					Ar.Log(ELogVerbosity::Error, FString::Printf(TEXT("Object %s not found"), *Path));
					return true;
				}
				DumpProperties(Object, Ar);
				return true;
			}
			return false;
		}

	private:
		static UObject* FindObjectForDump(const FString& Path)
		{
			if (UObject* Found = StaticFindObject(nullptr, nullptr, *Path))
			{
				return Found;
			}
			// A class default object exists once asked for; the path names its class.
			FString PackageName, ObjectName;
			if (Path.Split(TEXT("."), &PackageName, &ObjectName, ESearchCase::IgnoreCase, ESearchDir::FromEnd) && ObjectName.StartsWith(TEXT("Default__")))
			{
				if (UClass* Class = FindObject<UClass>(nullptr, PackageName + TEXT(".") + ObjectName.RightChop(9)))
				{
					return Class->GetDefaultObject();
				}
			}
			// An asset of a package that is not in memory yet is loaded, as the editor's dump does.
			if (FPackageName::IsValidObjectPath(Path))
			{
				return StaticLoadObject(nullptr, nullptr, *Path);
			}
			return nullptr;
		}
	};

	FObjExec GObjExec;
}
