#pragma once

#include "CoreMinimal.h"
#include "Delegates/Delegate.h"
#include "Modules/ModuleInterface.h"
#include "Templates/SharedPointer.h"

class IDetailCustomization;

DECLARE_DELEGATE_RetVal(TSharedRef<IDetailCustomization>, FOnGetDetailCustomizationInstance);

/** A class layout registered with the module. */
struct FDetailLayoutCallback
{
	FOnGetDetailCustomizationInstance DetailLayoutDelegate;
	int32 Order = 0;
};

/** The details panels' registry of class layouts, by class name. Game thread. */
class PROPERTYEDITOR_API FPropertyEditorModule : public IModuleInterface
{
public:
	/** Registers (or replaces) the layout of the class named ClassName and of its subclasses without their own. */
	void RegisterCustomClassLayout(FName ClassName, FOnGetDetailCustomizationInstance DetailLayoutDelegate);
	void UnregisterCustomClassLayout(FName ClassName);
	/** The layout registered under ClassName itself, or null. */
	const FDetailLayoutCallback* FindCustomClassLayout(FName ClassName) const;
	/** Open panels rebuild with the current layouts. */
	void NotifyCustomizationModuleChanged();
	/** How often NotifyCustomizationModuleChanged was called. */
	int32 GetCustomizationModuleChangedCount() const { return NumCustomizationChanges; }
	/** Names of every registered layout. */
	TArray<FName> GetCustomClassLayoutNames() const;

	//~ Begin IModuleInterface Interface
	virtual void ShutdownModule() override;
	//~ End IModuleInterface Interface

private:
	TArray<FName> LayoutNames;
	TArray<FDetailLayoutCallback> Layouts;
	int32 NextOrder = 0;
	int32 NumCustomizationChanges = 0;
};
