#include "SubdivInfoFactory.h"

#include "SubdivInfo.h"
#include "UObject/Class.h"
#include "UObject/UObjectGlobals.h"

USubdivInfoFactory::USubdivInfoFactory()
{
	SupportedClass = USubdivInfo::StaticClass();
	bCreateNew = true;
	// The cook fills the asset in; an editor opened on the empty asset would show nothing to edit.
	bEditAfterNew = false;
}

UObject* USubdivInfoFactory::FactoryCreateNew(UClass* InClass, UObject* InParent, FName InName, EObjectFlags Flags, UObject*, FFeedbackContext*)
{
	// Only Subdiv Info assets come from here: another class would be an asset the cook cannot fill.
	if (!InClass || !InClass->IsChildOf(USubdivInfo::StaticClass()))
	{
		return nullptr;
	}
	return NewObject<UObject>(InParent, InClass, InName, Flags);
}

FString USubdivInfoFactory::GetDefaultNewAssetName() const
{
	return SourceMeshName.IsEmpty() ? FString(TEXT("SI_SubdivInfo")) : FString::Printf(TEXT("SI_%s"), *SourceMeshName);
}
