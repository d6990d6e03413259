#pragma once

#include "CoreMinimal.h"
#include "UObject/Object.h"

/** The outermost object of every other: one package per asset file or script module. */
class COREUOBJECT_API UPackage : public UObject
{
	DECLARE_CLASS_INTRINSIC(UPackage, UObject, COREUOBJECT_API)

public:
	UPackage() = default;

	void SetDirtyFlag(bool bIsDirty);
	bool IsDirty() const { return bDirty; }
	void MarkAsFullyLoaded() { bFullyLoaded = true; }
	bool IsFullyLoaded() const { return bFullyLoaded; }
	/** Script packages hold the reflected types of one module. */
	bool IsScriptPackage() const { return GetName().StartsWith(TEXT("/Script/")); }

	//~ Begin UObject Interface
	virtual bool IsAsset() const override { return false; }
	//~ End UObject Interface

private:
	bool bDirty = false;
	bool bFullyLoaded = false;
};
