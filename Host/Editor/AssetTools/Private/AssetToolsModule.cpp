/*
 * Owns one FAssetToolsImpl from StartupModule to ShutdownModule; IAssetTools::Get loads the module
 * when needed, and Get checks that the tools exist, so it only works between startup and shutdown.
 */
#include "AssetToolsModule.h"

#include "AssetToolsImpl.h"
#include "IAssetTools.h"
#include "Modules/ModuleManager.h"

FAssetToolsModule& FAssetToolsModule::GetModule()
{
	return FModuleManager::LoadModuleChecked<FAssetToolsModule>(TEXT("AssetTools"));
}

IAssetTools& FAssetToolsModule::Get() const
{
	check(AssetTools);
	return *AssetTools;
}

void FAssetToolsModule::StartupModule()
{
	AssetTools = MakeUnique<FAssetToolsImpl>();
}

void FAssetToolsModule::ShutdownModule()
{
	AssetTools.Reset();
}

IAssetTools& IAssetTools::Get()
{
	return FAssetToolsModule::GetModule().Get();
}

IMPLEMENT_MODULE(FAssetToolsModule, AssetTools)
