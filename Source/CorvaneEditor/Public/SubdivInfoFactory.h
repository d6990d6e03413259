#pragma once

#include "CoreMinimal.h"
#include "Factories/Factory.h"

#include "SubdivInfoFactory.generated.h"

/**
 * "Create New" factory for USubdivInfo, used by the cook dialog's asset picker: it produces an empty
 * asset that the cook fills in afterwards.
 */
UCLASS()
class CORVANEEDITOR_API USubdivInfoFactory : public UFactory
{
	GENERATED_BODY()

public:
	USubdivInfoFactory();

	/** The object name of the mesh the new asset will be cooked from; empty when not known. */
	FString SourceMeshName;

	//~ Begin UFactory Interface
	virtual UObject* FactoryCreateNew(
		UClass* InClass, UObject* InParent, FName InName, EObjectFlags Flags, UObject* Context, FFeedbackContext* Warn) override;
	virtual FString GetDefaultNewAssetName() const override;
	//~ End UFactory Interface
};
