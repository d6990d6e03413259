#pragma once

#include "CoreMinimal.h"
#include "IDetailCustomization.h"

/** The editor's own details of a skeletal mesh component: its mesh in the "Mesh" category. */
class DETAILCUSTOMIZATIONS_API FSkeletalMeshComponentDetails : public IDetailCustomization
{
public:
	static TSharedRef<IDetailCustomization> MakeInstance();

	//~ Begin IDetailCustomization Interface
	virtual void CustomizeDetails(IDetailLayoutBuilder& DetailBuilder) override;
	//~ End IDetailCustomization Interface
};
