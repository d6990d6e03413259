#pragma once

#include "CoreMinimal.h"
#include "Delegates/Delegate.h"

class FProperty;
class SWidget;

/**
 * One property of the objects a details panel shows. Instance metadata overrides the property's
 * own metadata for this panel only (slider and clamp limits, for example).
 */
class PROPERTYEDITOR_API IPropertyHandle : public TSharedFromThis<IPropertyHandle>
{
public:
	virtual ~IPropertyHandle() = default;

	virtual bool IsValidHandle() const = 0;
	virtual FProperty* GetProperty() const = 0;
	virtual FName GetPropertyName() const = 0;
	virtual void SetInstanceMetaData(const FName& Key, const FString& Value) = 0;
	/** The instance metadata under Key, or null. */
	virtual const FString* GetInstanceMetaData(const FName& Key) const = 0;
	/** Instance metadata, or else the property's own metadata, under Key; empty when neither has it. */
	virtual FString GetMetaData(const FName& Key) const = 0;
	virtual void SetOnPropertyValueChanged(const FSimpleDelegate& InOnPropertyValueChanged) = 0;
	/** Tells the handle's listeners the value changed, as an edit in the panel does. */
	virtual void NotifyPostChange() = 0;
	virtual TSharedRef<SWidget> CreatePropertyNameWidget(const FText& NameOverride = FText::GetEmpty(), const FText& ToolTipOverride = FText::GetEmpty()) const = 0;
};
