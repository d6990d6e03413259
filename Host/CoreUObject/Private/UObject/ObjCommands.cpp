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

	/** The C++ declaration of a parameter: "const FString& AbcPath", "TArray<int32>& OutIndices", with its default. */
	FString DescribeParameter(const FProperty* Parameter, const FString& Default, bool bHasDefault)
	{
		const bool bConst = Parameter->HasAnyPropertyFlags(CPF_ConstParm);
		const bool bReference = Parameter->HasAnyPropertyFlags(CPF_ReferenceParm) || (Parameter->HasAnyPropertyFlags(CPF_OutParm) && !bConst);
		FString Text = FString::Printf(TEXT("%s%s%s %s"), bConst ? TEXT("const ") : TEXT(""), *Parameter->GetCPPType(), bReference ? TEXT("&") : TEXT(""), *Parameter->GetName());
		if (bHasDefault)
		{
			const bool bQuoted = CastField<FStrProperty>(Parameter) || CastField<FNameProperty>(Parameter) || CastField<FTextProperty>(Parameter);
			Text += bQuoted ? FString::Printf(TEXT(" = \"%s\""), *Default) : FString::Printf(TEXT(" = %s"), *Default);
		}
		return Text;
	}

	/** The function as it is declared: "static bool CookFromFbx(const FString& FbxPath, int32 Level, USubdivInfo* Out)". */
	FString DescribeFunction(const UFunction* Function)
	{
		TArray<FString> Parameters;
		for (const FProperty* Parameter : Function->GetOwnProperties())
		{
			if (!Parameter->HasAnyPropertyFlags(CPF_ReturnParm))
			{
				const FString DefaultKey = FString(TEXT("CPP_Default_")) + Parameter->GetName();
				Parameters.Add(DescribeParameter(Parameter, Function->GetMetaData(*DefaultKey), Function->HasMetaData(*DefaultKey)));
			}
		}
		const FProperty* ReturnValue = Function->GetReturnProperty();
		return FString::Printf(TEXT("%s%s %s(%s)%s"), Function->HasAnyFunctionFlags(FUNC_Static) ? TEXT("static ") : TEXT(""),
			ReturnValue ? *ReturnValue->GetCPPType() : TEXT("void"), *Function->GetName(), *FString::Join(Parameters, TEXT(", ")),
			Function->HasAnyFunctionFlags(FUNC_Const) ? TEXT(" const") : TEXT(""));
	}

	/** The flags by their engine names without FUNC_, in bit order: "Final|Native|Static|Public|BlueprintCallable". */
	FString DescribeFunctionFlags(EFunctionFlags Flags)
	{
		static const TPair<EFunctionFlags, const TCHAR*> Names[] = {
			{FUNC_Final, TEXT("Final")},
			{FUNC_RequiredAPI, TEXT("RequiredAPI")},
			{FUNC_BlueprintAuthorityOnly, TEXT("BlueprintAuthorityOnly")},
			{FUNC_BlueprintCosmetic, TEXT("BlueprintCosmetic")},
			{FUNC_Net, TEXT("Net")},
			{FUNC_NetReliable, TEXT("NetReliable")},
			{FUNC_NetRequest, TEXT("NetRequest")},
			{FUNC_Exec, TEXT("Exec")},
			{FUNC_Native, TEXT("Native")},
			{FUNC_Event, TEXT("Event")},
			{FUNC_NetResponse, TEXT("NetResponse")},
			{FUNC_Static, TEXT("Static")},
			{FUNC_NetMulticast, TEXT("NetMulticast")},
			{FUNC_UbergraphFunction, TEXT("UbergraphFunction")},
			{FUNC_MulticastDelegate, TEXT("MulticastDelegate")},
			{FUNC_Public, TEXT("Public")},
			{FUNC_Private, TEXT("Private")},
			{FUNC_Protected, TEXT("Protected")},
			{FUNC_Delegate, TEXT("Delegate")},
			{FUNC_NetServer, TEXT("NetServer")},
			{FUNC_HasOutParms, TEXT("HasOutParms")},
			{FUNC_HasDefaults, TEXT("HasDefaults")},
			{FUNC_NetClient, TEXT("NetClient")},
			{FUNC_DLLImport, TEXT("DLLImport")},
			{FUNC_BlueprintCallable, TEXT("BlueprintCallable")},
			{FUNC_BlueprintEvent, TEXT("BlueprintEvent")},
			{FUNC_BlueprintPure, TEXT("BlueprintPure")},
			{FUNC_EditorOnly, TEXT("EditorOnly")},
			{FUNC_Const, TEXT("Const")},
			{FUNC_NetValidate, TEXT("NetValidate")},
		};
		TArray<FString> Set;
		for (const TPair<EFunctionFlags, const TCHAR*>& Name : Names)
		{
			if (Flags & Name.Key)
			{
				Set.Add(FString(Name.Value));
			}
		}
		return FString::Join(Set, TEXT("|"));
	}

	/**
	 * Lists the reflected functions of a class, those of its supers first: each declaration, its
	 * flags, then its metadata by key, one line each (a line break inside a value written as \n).
	 */
	void DumpFunctions(const UClass* Class, FOutputDevice& Ar)
	{
		Ar.Logf(TEXT("=== %s functions ==="), *Class->GetName());
		for (TFieldIterator<UFunction> It(Class); It; ++It)
		{
			const UFunction* Function = *It;
			Ar.Logf(TEXT("  %s"), *DescribeFunction(Function));
			Ar.Logf(TEXT("    FunctionFlags=%s"), *DescribeFunctionFlags(Function->FunctionFlags));
			TArray<FName> Keys;
			Function->GetMetaDataMap().GetKeys(Keys);
			Keys.Sort([](const FName& A, const FName& B) { return A.LexicalLess(B); });
			for (const FName& Key : Keys)
			{
				Ar.Logf(TEXT("    %s=%s"), *Key.ToString(), *Function->GetMetaDataMap().FindChecked(Key).Replace(TEXT("\n"), TEXT("\\n")));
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
				if (Object->IsA(UClass::StaticClass()))
				{
					DumpFunctions(static_cast<UClass*>(Object), Ar);
				}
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
