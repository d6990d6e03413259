/*
 * Keeps one process-wide table from virtual shader directories such as "/Engine" to real folders,
 * and turns virtual file paths into real ones through it. The table is made on first use with
 * "/Engine" already mapped. Additions, resets and resolution each take the table's mutex.
 * Resolution picks the longest mapped directory that prefixes the path.
 */
#include "ShaderCore.h"

#include <mutex>

#ifndef RENDERCORE_ENGINE_SHADER_DIR
#error "The build passes the folder of the /Engine shaders as RENDERCORE_ENGINE_SHADER_DIR"
#endif

namespace
{
	// Mappings are added by modules at start-up and read by the shader compiler on any thread.
	struct FShaderDirectoryMappings
	{
		std::mutex Mutex;
		TMap<FString, FString> Mappings;

		FShaderDirectoryMappings() { AddEngine(); }
		void AddEngine() { Mappings.Add(FString(TEXT("/Engine")), FString(UTF8_TO_TCHAR(RENDERCORE_ENGINE_SHADER_DIR))); }
	};

	FShaderDirectoryMappings& GetMappings()
	{
		// Never destroyed: shader types of libraries unloaded at exit may still resolve paths.
		static FShaderDirectoryMappings* Mappings = new FShaderDirectoryMappings;
		return *Mappings;
	}

	bool IsValidVirtualDirectory(const FString& VirtualShaderDirectory)
	{
		// "/Plugin/My" passes; "/" fails on length, "/Plugin/" on its trailing slash, "Plugin" on
		// its missing leading slash.
		return VirtualShaderDirectory.StartsWith(TEXT("/")) && !VirtualShaderDirectory.EndsWith(TEXT("/"))
			&& !VirtualShaderDirectory.Contains(TEXT("\\")) && VirtualShaderDirectory.Len() > 1;
	}
} // namespace

void AddShaderSourceDirectoryMapping(const FString& VirtualShaderDirectory, const FString& RealShaderDirectory)
{
	if (!ensureMsgf(IsValidVirtualDirectory(VirtualShaderDirectory), TEXT("Virtual shader directory '%s' must start with '/' and not end with one"), *VirtualShaderDirectory))
	{
		return;
	}
	FShaderDirectoryMappings& State = GetMappings();
	std::lock_guard<std::mutex> Lock(State.Mutex);
	// A directory is mapped once; a second mapping fires an ensure and the first one stays.
	if (!ensureMsgf(!State.Mappings.Contains(VirtualShaderDirectory), TEXT("Shader directory '%s' is already mapped to '%s'"),
			*VirtualShaderDirectory, *State.Mappings.FindRef(VirtualShaderDirectory)))
	{
		return;
	}
	FString RealDirectory = RealShaderDirectory;
	FPaths::NormalizeDirectoryName(RealDirectory);
	State.Mappings.Add(VirtualShaderDirectory, RealDirectory);
}

const TMap<FString, FString>& AllShaderSourceDirectoryMappings()
{
	return GetMappings().Mappings;
}

void ResetAllShaderSourceDirectoryMappings()
{
	FShaderDirectoryMappings& State = GetMappings();
	std::lock_guard<std::mutex> Lock(State.Mutex);
	State.Mappings.Empty();
	// Putting "/Engine" back means engine shader paths still resolve after a reset.
	State.AddEngine();
}

bool ResolveVirtualShaderPath(const FString& VirtualFilePath, FString& OutRealFilePath)
{
	FShaderDirectoryMappings& State = GetMappings();
	std::lock_guard<std::mutex> Lock(State.Mutex);
	const TPair<FString, FString>* Best = nullptr;
	for (const TPair<FString, FString>& Mapping : State.Mappings)
	{
		// The trailing "/" stops key "/Plugin/My" from matching "/Plugin/MyOther/A.usf".
		const FString Prefix = Mapping.Key + TEXT("/");
		// With "/Plugin" and "/Plugin/My" both mapped, "/Plugin/My/A.usf" takes "/Plugin/My" as
		// the longer key.
		if (VirtualFilePath.StartsWith(Prefix, ESearchCase::CaseSensitive) && (!Best || Mapping.Key.Len() > Best->Key.Len()))
		{
			Best = &Mapping;
		}
	}
	if (!Best)
	{
		return false;
	}
	// For key "/Engine" (length 7), RightChop(8) of "/Engine/Private/X.usf" leaves
	// "Private/X.usf", which is joined to the real folder.
	OutRealFilePath = Best->Value / VirtualFilePath.RightChop(Best->Key.Len() + 1);
	return true;
}
