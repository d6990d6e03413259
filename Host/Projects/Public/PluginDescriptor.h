#pragma once

#include "CoreMinimal.h"
#include "ModuleDescriptor.h"

/** Versions of the .uplugin format. */
enum class EPluginDescriptorVersion : uint8
{
	Invalid = 0,
	Initial = 1,
	NameHash = 2,
	ProjectPluginUnification = 3,

	LatestPlusOne,
	Latest = LatestPlusOne - 1
};

/** Whether a plug-in is on without a project saying so. */
enum class EPluginEnabledByDefault : uint8
{
	Unspecified,
	Enabled,
	Disabled,
};

/** The contents of a .uplugin file. */
struct PROJECTS_API FPluginDescriptor
{
	/** The format version the file was written in (1 to EPluginDescriptorVersion::Latest). */
	int32 FileVersion = static_cast<int32>(EPluginDescriptorVersion::Latest);
	/** The plug-in's own version number, higher is newer. */
	int32 Version = 0;
	FString VersionName;
	FString FriendlyName;
	FString Description;
	FString Category;
	FString CreatedBy;
	FString CreatedByURL;
	FString DocsURL;
	FString EngineVersion;
	EPluginEnabledByDefault EnabledByDefault = EPluginEnabledByDefault::Unspecified;
	bool bCanContainContent = false;
	bool bIsBetaVersion = false;
	bool bIsExperimentalVersion = false;
	bool bInstalled = false;
	TArray<FModuleDescriptor> Modules;

	/** Reads the file; false with the reason when it cannot be read or is malformed, leaving this descriptor unchanged. */
	bool Load(const FString& FileName, FText* OutFailReason = nullptr);
	/** Reads descriptor JSON text; false with the reason when it is malformed, leaving this descriptor unchanged. */
	bool Read(const FString& Text, FText* OutFailReason = nullptr);
};
