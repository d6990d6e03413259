#include "Call.h"

#include "CommandOptions.h"
#include "CommandPaths.h"
#include "CommandTable.h"
#include "HAL/FileManager.h"
#include "Misc/PackageName.h"
#include "UObject/Class.h"
#include "UObject/Package.h"
#include "UObject/SavePackage.h"
#include "UObject/TextFunctionCall.h"
#include "UObject/UObjectGlobals.h"
#include "UObject/UnrealType.h"

#include <cstdio>
#include <limits>

namespace
{
	void PrintCallError(const FString& Message)
	{
		std::fprintf(stderr, "corvane call: %s\n", TCHAR_TO_UTF8(*Message));
	}

	/** The class a user names: by its name ("SubdivCookBPF"), its C++ name ("USubdivCookBPF") or its path. */
	UClass* FindClassNamed(const FString& Name, FString& OutError)
	{
		if (Name.StartsWith(TEXT("/")))
		{
			UClass* Class = FindObject<UClass>(nullptr, Name);
			OutError = Class ? FString() : FString::Printf(TEXT("no reflected class %s"), *Name);
			return Class;
		}
		TArray<UObject*> Classes;
		GetObjectsOfClass(UClass::StaticClass(), Classes, true);
		TArray<UClass*> Matches;
		for (UObject* Object : Classes)
		{
			UClass* Class = static_cast<UClass*>(Object);
			if (Class->GetName() == Name || Class->GetNameCPP() == Name)
			{
				Matches.Add(Class);
			}
		}
		if (Matches.Num() == 1)
		{
			return Matches[0];
		}
		TArray<FString> Paths;
		for (const UClass* Class : Matches)
		{
			Paths.Add(Class->GetPathName());
		}
		OutError = Matches.IsEmpty() ? FString::Printf(TEXT("no reflected class named %s"), *Name)
									 : FString::Printf(TEXT("%s names more than one class (%s): give its path"), *Name, *FString::Join(Paths, TEXT(", ")));
		return nullptr;
	}

	/** The static, script-callable function "Class.Function" names; null with the reason. */
	UFunction* FindCallableFunction(const FString& QualifiedName, FString& OutError)
	{
		FString ClassName;
		FString FunctionName;
		if (!QualifiedName.Split(TEXT("."), &ClassName, &FunctionName, ESearchCase::CaseSensitive, ESearchDir::FromEnd) || ClassName.IsEmpty() || FunctionName.IsEmpty())
		{
			OutError = FString::Printf(TEXT("'%s' is not <Class>.<Function>"), *QualifiedName);
			return nullptr;
		}
		UClass* Class = FindClassNamed(ClassName, OutError);
		if (!Class)
		{
			return nullptr;
		}
		UFunction* Function = Class->FindFunctionByName(FName(*FunctionName));
		if (!Function)
		{
			TArray<FString> Names;
			for (TFieldIterator<UFunction> It(Class); It; ++It)
			{
				Names.Add(It->GetName());
			}
			OutError = FString::Printf(TEXT("%s has no reflected function %s (it has: %s)"), *Class->GetName(), *FunctionName,
				Names.IsEmpty() ? TEXT("none") : *FString::Join(Names, TEXT(", ")));
			return nullptr;
		}
		const FString Name = Class->GetName() + TEXT(".") + Function->GetName();
		if (!Function->HasAnyFunctionFlags(FUNC_Static))
		{
			OutError = FString::Printf(TEXT("%s is not static: a call from the command line has no object to run it on"), *Name);
			return nullptr;
		}
		if (!Function->HasAnyFunctionFlags(FUNC_BlueprintCallable))
		{
			OutError = FString::Printf(TEXT("%s is not BlueprintCallable, so scripts cannot call it"), *Name);
			return nullptr;
		}
		return Function;
	}

	/**
	 * Makes the asset an object argument names when nothing by that path exists in memory or on
	 * disk: an object of the parameter's class, alone in a new package. Anything else is left for
	 * the import to find or refuse.
	 */
	bool CreateMissingAsset(const FObjectProperty& Parameter, const FString& Path, FString& OutError)
	{
		if (Path == TEXT("None") || !FPackageName::IsValidObjectPath(Path) || Path.Contains(TEXT(":")) || StaticFindObject(nullptr, nullptr, *Path))
		{
			return true;
		}
		const FString PackageName = FPackageName::ObjectPathToPackageName(Path);
		if (!FPackageName::IsValidLongPackageName(PackageName) || FPackageName::DoesPackageExist(PackageName) || FindPackage(nullptr, *PackageName))
		{
			return true;
		}
		// What --create makes is saved when the call changes it, so it must be the project's.
		if (!IsProjectPackageName(PackageName))
		{
			OutError = FString::Printf(TEXT("%s cannot be created: --create makes assets of the project, under /Game/"), *Path);
			return false;
		}
		UClass* Class = Parameter.GetPropertyClass();
		if (Class->HasAnyClassFlags(CLASS_Abstract))
		{
			OutError = FString::Printf(TEXT("%s cannot be created: %s is abstract"), *Path, *Class->GetName());
			return false;
		}
		FString AssetName;
		Path.Split(TEXT("."), nullptr, &AssetName, ESearchCase::CaseSensitive, ESearchDir::FromEnd);
		NewObject<UObject>(CreatePackage(*PackageName), Class, FName(*AssetName), RF_Public | RF_Standalone);
		return true;
	}

	/**
	 * The arguments as the function receives them: one for a string parameter that names an existing file or
	 * folder relative to the current folder becomes its absolute path, as every command takes a user's paths.
	 */
	TArray<FString> ResolveUserPaths(const UFunction& Function, const TArray<FString>& Arguments)
	{
		TArray<FString> Resolved = Arguments;
		const TArray<FProperty*> Inputs = FTextFunctionCall::GetInputParameters(&Function);
		for (int32 Index = 0; Index < Resolved.Num() && Index < Inputs.Num(); ++Index)
		{
			// An empty string is a value like any other, not a path.
			FString Absolute;
			const bool bNamesUserFile = FPaths::IsRelative(Resolved[Index]) && MakeUserPathAbsolute(Resolved[Index], Absolute)
				&& (IFileManager::Get().FileExists(*Absolute) || IFileManager::Get().DirectoryExists(*Absolute));
			if (CastField<FStrProperty>(Inputs[Index]) && bNamesUserFile)
			{
				Resolved[Index] = Absolute;
			}
		}
		return Resolved;
	}

	/** Reads the words after "call": the function and its arguments; false with the reason and the usage on stderr. */
	bool ParseCallArgs(const TArray<FString>& Args, FCommandOptions& Options)
	{
		// Every word after the function is one of its arguments.
		if (!Options.Parse("call", Args, {{TEXT("--create"), false}}, std::numeric_limits<int32>::max())
			|| !Options.RequirePositional(1, TEXT("<Class>.<Function>")))
		{
			PrintCommandUsage(TEXT("call"));
			return false;
		}
		return true;
	}

	/** Saves the package of every object argument that the call left dirty; false if one could not be saved. */
	bool SaveChangedArguments(const FTextFunctionCall& Call)
	{
		TArray<UPackage*> Saved;
		bool bAllSaved = true;
		for (const FProperty* Input : FTextFunctionCall::GetInputParameters(Call.GetFunction()))
		{
			const FObjectProperty* ObjectInput = CastField<FObjectProperty>(Input);
			UObject* Object = ObjectInput ? ObjectInput->GetObjectPropertyValue(Call.GetValue(Input)) : nullptr;
			UPackage* Package = Object ? Object->GetPackage() : nullptr;
			if (!Package || !Package->IsDirty() || Saved.Contains(Package) || Package->HasAnyFlags(RF_Transient) || Package->IsScriptPackage())
			{
				continue;
			}
			Saved.Add(Package);
			const FString PackageName = Package->GetName();
			if (!IsProjectPackageName(PackageName))
			{
				PrintCallError(FString::Printf(TEXT("%s changed, but %s is outside the project (/Game/) and was not saved"), *Object->GetPathName(), *PackageName));
				bAllSaved = false;
				continue;
			}
			FString Filename;
			if (!FPackageName::TryConvertLongPackageNameToFilename(PackageName, Filename, FPackageName::GetAssetPackageExtension()))
			{
				PrintCallError(FString::Printf(TEXT("%s changed, but %s is not under a mounted root and cannot be saved"), *Object->GetPathName(), *PackageName));
				bAllSaved = false;
				continue;
			}
			UObject* Asset = FindObject<UObject>(Package, *FPackageName::GetLongPackageAssetName(PackageName));
			IFileManager::Get().MakeDirectory(*FPaths::GetPath(Filename), true);
			FSavePackageArgs SaveArgs;
			if (!UPackage::SavePackage(Package, Asset, *Filename, SaveArgs))
			{
				PrintCallError(FString::Printf(TEXT("could not save %s to %s"), *PackageName, *Filename));
				bAllSaved = false;
				continue;
			}
			std::printf("saved %s\n", TCHAR_TO_UTF8(*Filename));
		}
		return bAllSaved;
	}
}

bool CheckCallArgs(const TArray<FString>& Args)
{
	FCommandOptions Options;
	return ParseCallArgs(Args, Options);
}

int32 RunCall(const TArray<FString>& Args)
{
	FCommandOptions Options;
	if (!ParseCallArgs(Args, Options))
	{
		return 2;
	}
	const TArray<FString>& Words = Options.GetPositional();
	FString Error;
	UFunction* Function = FindCallableFunction(Words[0], Error);
	if (!Function)
	{
		PrintCallError(Error);
		return 2;
	}
	const FString Name = Function->GetOuterUClass()->GetName() + TEXT(".") + Function->GetName();
	const TArray<FString> Arguments = ResolveUserPaths(*Function, TArray<FString>(Words.GetData() + 1, Words.Num() - 1));
	if (Options.Has(TEXT("--create")))
	{
		const TArray<FProperty*> Inputs = FTextFunctionCall::GetInputParameters(Function);
		for (int32 Index = 0; Index < Arguments.Num() && Index < Inputs.Num(); ++Index)
		{
			const FObjectProperty* ObjectInput = CastField<FObjectProperty>(Inputs[Index]);
			if (ObjectInput && !CreateMissingAsset(*ObjectInput, Arguments[Index], Error))
			{
				PrintCallError(Error);
				return 2;
			}
		}
	}
	FTextFunctionCall Call(Function);
	if (!Call.ImportArguments(Arguments, Error))
	{
		PrintCallError(Error);
		std::fprintf(stderr, "usage: corvane call %s %s\n", TCHAR_TO_UTF8(*Name), TCHAR_TO_UTF8(*FTextFunctionCall::DescribeInputs(Function)));
		return 2;
	}
	Call.Invoke(Function->GetOuterUClass()->GetDefaultObject());
	for (const FProperty* Output : FTextFunctionCall::GetOutputParameters(Function))
	{
		std::printf("%s=%s\n", TCHAR_TO_UTF8(*Output->GetName()), TCHAR_TO_UTF8(*Call.ExportValue(Output)));
	}
	return SaveChangedArguments(Call) ? 0 : 1;
}
