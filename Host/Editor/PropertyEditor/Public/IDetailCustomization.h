#pragma once

#include "CoreMinimal.h"
#include "Templates/SharedPointer.h"

class IDetailLayoutBuilder;

/** Changes how the details panel shows objects of one class. */
class IDetailCustomization : public TSharedFromThis<IDetailCustomization>
{
public:
	virtual ~IDetailCustomization() = default;
	/** Called when the panel that used the customisation is about to drop it. */
	virtual void PendingDelete() {}
	virtual void CustomizeDetails(IDetailLayoutBuilder& DetailBuilder) = 0;
	virtual void CustomizeDetails(const TSharedPtr<IDetailLayoutBuilder>& DetailBuilder) { CustomizeDetails(*DetailBuilder); }
};
