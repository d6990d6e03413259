/*
 * Parses a plug-in descriptor from JSON text into an FPluginDescriptor. Load reads the file, and
 * Read parses it and fills a fresh descriptor through small field readers. All the readers share
 * one contract: an absent optional field keeps its fresh default, and a field of the wrong type
 * writes a reason and returns false. The first false stops the chain. Only a descriptor read
 * without failure replaces the current one, so the caller gets either every field or none.
 */
#include "PluginDescriptor.h"

#include "Misc/FileHelper.h"

#include <nlohmann/json.hpp>

#define LOCTEXT_NAMESPACE "PluginDescriptor"

namespace
{
	using FJson = nlohmann::json;

	// OutFailReason may be null for callers that only need the boolean result.
	void SetReason(FText* OutFailReason, const FText& Reason)
	{
		if (OutFailReason)
		{
			*OutFailReason = Reason;
		}
	}

	FText WrongType(const char* Key, const FText& Expected)
	{
		return FText::Format(LOCTEXT("FieldWrongType", "The '{0}' field must be {1}."), FText::FromString(FString(Key)), Expected);
	}

	/** Leaves Out alone when the field is absent; false when it is present with another type. */
	bool ReadString(const FJson& Object, const char* Key, FString& Out, FText* OutFailReason)
	{
		const auto It = Object.find(Key);
		if (It == Object.end())
		{
			return true;
		}
		if (!It->is_string())
		{
			SetReason(OutFailReason, WrongType(Key, LOCTEXT("AString", "a string")));
			return false;
		}
		// The JSON library keeps strings as UTF-8 std::string, so each value is converted before
		// it is assigned.
		Out = FromUTF8(It->get_ref<const std::string&>());
		return true;
	}

	// This follows the same contract as ReadString, and only JSON true and false are accepted, not
	// 0, 1 or "true".
	bool ReadBool(const FJson& Object, const char* Key, bool& Out, FText* OutFailReason)
	{
		const auto It = Object.find(Key);
		if (It == Object.end())
		{
			return true;
		}
		if (!It->is_boolean())
		{
			SetReason(OutFailReason, WrongType(Key, LOCTEXT("ABoolean", "true or false")));
			return false;
		}
		Out = It->get<bool>();
		return true;
	}

	bool ReadInt(const FJson& Object, const char* Key, int32& Out, FText* OutFailReason)
	{
		const auto It = Object.find(Key);
		if (It == Object.end())
		{
			return true;
		}
		// A float such as 1.0 fails is_number_integer, and a value outside int32, such as
		// 3000000000, is refused rather than truncated.
		if (!It->is_number_integer() || It->get<int64>() < INT32_MIN || It->get<int64>() > INT32_MAX)
		{
			SetReason(OutFailReason, WrongType(Key, LOCTEXT("AnInteger", "an integer")));
			return false;
		}
		Out = static_cast<int32>(It->get<int64>());
		return true;
	}

	bool ReadFileVersion(const FJson& Object, int32& OutFileVersion, FText* OutFailReason)
	{
		// Descriptors of the first format spelled the field "PluginFileVersion".
		const char* Key = Object.contains("FileVersion") ? "FileVersion" : "PluginFileVersion";
		// Unlike the other fields, the version is required; when both spellings are present,
		// FileVersion is the one read.
		if (!Object.contains(Key))
		{
			SetReason(OutFailReason, LOCTEXT("NoFileVersion", "The plug-in descriptor has no 'FileVersion' field."));
			return false;
		}
		int32 FileVersion = 0;
		if (!ReadInt(Object, Key, FileVersion, OutFailReason))
		{
			return false;
		}
		const int32 Latest = static_cast<int32>(EPluginDescriptorVersion::Latest);
		// A version outside Initial to Latest is refused before any other field is read.
		if (FileVersion < static_cast<int32>(EPluginDescriptorVersion::Initial) || FileVersion > Latest)
		{
			SetReason(OutFailReason,
				FText::Format(LOCTEXT("UnsupportedFileVersion", "The plug-in descriptor's file version {0} is not one this program reads (1 to {1})."),
					FText::FromString(FString::FromInt(FileVersion)), FText::FromString(FString::FromInt(Latest))));
			return false;
		}
		OutFileVersion = FileVersion;
		return true;
	}

	// Name and Type are required, while LoadingPhase is optional and defaults to Default.
	bool ReadModule(const FJson& Object, FModuleDescriptor& OutModule, FText* OutFailReason)
	{
		if (!Object.is_object())
		{
			SetReason(OutFailReason, LOCTEXT("ModuleNotObject", "Each entry of 'Modules' must be an object."));
			return false;
		}
		FString Name;
		const auto NameIt = Object.find("Name");
		// An empty string counts as no name, so every accepted module has a non-empty name.
		if (NameIt == Object.end() || !NameIt->is_string() || NameIt->get_ref<const std::string&>().empty())
		{
			SetReason(OutFailReason, LOCTEXT("ModuleWithoutName", "A module entry has no 'Name' field."));
			return false;
		}
		Name = FromUTF8(NameIt->get_ref<const std::string&>());
		const FText NameText = FText::FromString(Name);

		const auto TypeIt = Object.find("Type");
		if (TypeIt == Object.end() || !TypeIt->is_string())
		{
			SetReason(OutFailReason, FText::Format(LOCTEXT("ModuleWithoutType", "Module '{0}' has no 'Type' field."), NameText));
			return false;
		}
		const FString TypeString = FromUTF8(TypeIt->get_ref<const std::string&>());
		const EHostType::Type Type = EHostType::FromString(*TypeString);
		// Type names must match exactly, and an unknown name comes back as Max.
		if (Type == EHostType::Max)
		{
			SetReason(OutFailReason, FText::Format(LOCTEXT("ModuleUnknownType", "Module '{0}' has an unknown 'Type' '{1}'."), NameText, FText::FromString(TypeString)));
			return false;
		}

		ELoadingPhase::Type LoadingPhase = ELoadingPhase::Default;
		const auto PhaseIt = Object.find("LoadingPhase");
		if (PhaseIt != Object.end())
		{
			// A non-string phase, such as 3, is shown in the message as its JSON text and then
			// refused.
			const FString PhaseString = PhaseIt->is_string() ? FromUTF8(PhaseIt->get_ref<const std::string&>()) : FromUTF8(PhaseIt->dump());
			// "None" is one of the listed phase names, so it is accepted and kept rather than
			// treated as missing.
			LoadingPhase = PhaseIt->is_string() ? ELoadingPhase::FromString(*PhaseString) : ELoadingPhase::Max;
			if (LoadingPhase == ELoadingPhase::Max)
			{
				SetReason(OutFailReason, FText::Format(LOCTEXT("ModuleUnknownLoadingPhase", "Module '{0}' has an unknown 'LoadingPhase' '{1}'."), NameText, FText::FromString(PhaseString)));
				return false;
			}
		}
		OutModule = FModuleDescriptor(FName(Name), Type, LoadingPhase);
		return true;
	}

	bool ReadModules(const FJson& Object, TArray<FModuleDescriptor>& OutModules, FText* OutFailReason)
	{
		const auto It = Object.find("Modules");
		if (It == Object.end())
		{
			return true;
		}
		if (!It->is_array())
		{
			SetReason(OutFailReason, WrongType("Modules", LOCTEXT("AnArray", "an array")));
			return false;
		}
		// The first bad entry stops the whole read, and modules already added are thrown away with
		// the copy being filled.
		for (const FJson& Entry : *It)
		{
			FModuleDescriptor Module;
			if (!ReadModule(Entry, Module, OutFailReason))
			{
				return false;
			}
			OutModules.Add(Module);
		}
		return true;
	}

	bool ReadEnabledByDefault(const FJson& Object, EPluginEnabledByDefault& Out, FText* OutFailReason)
	{
		// If the field is absent, Out keeps its value; if present, true maps to Enabled and false
		// to Disabled.
		if (!Object.contains("EnabledByDefault"))
		{
			return true;
		}
		bool bEnabled = false;
		if (!ReadBool(Object, "EnabledByDefault", bEnabled, OutFailReason))
		{
			return false;
		}
		Out = bEnabled ? EPluginEnabledByDefault::Enabled : EPluginEnabledByDefault::Disabled;
		return true;
	}
}

bool FPluginDescriptor::Load(const FString& FileName, FText* OutFailReason)
{
	FString Text;
	// A file that cannot be read is reported through OutFailReason with its name, and no parsing
	// is tried.
	if (!FFileHelper::LoadFileToString(Text, *FileName, FFileHelper::EHashOptions::None, FILEREAD_Silent))
	{
		SetReason(OutFailReason, FText::Format(LOCTEXT("FailedToLoadDescriptor", "Failed to open descriptor file '{0}'."), FText::FromString(FileName)));
		return false;
	}
	return Read(Text, OutFailReason);
}

bool FPluginDescriptor::Read(const FString& Text, FText* OutFailReason)
{
	FJson Object;
	try
	{
		// The text is converted to UTF-8 for the parser, and malformed JSON throws parse_error,
		// whose message goes into the reason.
		Object = FJson::parse(ToUTF8(Text));
	}
	catch (const FJson::parse_error& Error)
	{
		SetReason(OutFailReason, FText::Format(LOCTEXT("InvalidJson", "The plug-in descriptor is not valid JSON: {0}"), FText::FromString(FromUTF8(Error.what()))));
		return false;
	}
	// A top-level array, string or number is valid JSON but is not a descriptor.
	if (!Object.is_object())
	{
		SetReason(OutFailReason, LOCTEXT("NotAnObject", "The plug-in descriptor must be a JSON object."));
		return false;
	}

	// Read into a copy so that a refused descriptor leaves this one as it was.
	FPluginDescriptor Read;
	// The && chain short-circuits, so the reason left is the one from the first failing field, and
	// later fields are not read. Fields missing from the JSON keep the defaults of a fresh
	// descriptor, not this one's current values.
	const bool bRead = ReadFileVersion(Object, Read.FileVersion, OutFailReason)
		&& ReadInt(Object, "Version", Read.Version, OutFailReason)
		&& ReadString(Object, "VersionName", Read.VersionName, OutFailReason)
		&& ReadString(Object, "FriendlyName", Read.FriendlyName, OutFailReason)
		&& ReadString(Object, "Description", Read.Description, OutFailReason)
		&& ReadString(Object, "Category", Read.Category, OutFailReason)
		&& ReadString(Object, "CreatedBy", Read.CreatedBy, OutFailReason)
		&& ReadString(Object, "CreatedByURL", Read.CreatedByURL, OutFailReason)
		&& ReadString(Object, "DocsURL", Read.DocsURL, OutFailReason)
		&& ReadString(Object, "EngineVersion", Read.EngineVersion, OutFailReason)
		&& ReadEnabledByDefault(Object, Read.EnabledByDefault, OutFailReason)
		&& ReadBool(Object, "CanContainContent", Read.bCanContainContent, OutFailReason)
		&& ReadBool(Object, "IsBetaVersion", Read.bIsBetaVersion, OutFailReason)
		&& ReadBool(Object, "IsExperimentalVersion", Read.bIsExperimentalVersion, OutFailReason)
		&& ReadBool(Object, "Installed", Read.bInstalled, OutFailReason)
		&& ReadModules(Object, Read.Modules, OutFailReason);
	if (!bRead)
	{
		return false;
	}
	*this = MoveTemp(Read);
	return true;
}

#undef LOCTEXT_NAMESPACE
