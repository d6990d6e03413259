#pragma once

#include "CoreMinimal.h"
#include "UObject/Object.h"
#include "UObject/SavePackage.h"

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
	/**
	 * Writes the package to Filename: every object inside it that is not transient, with custom
	 * versions in the header and payloads that ask for it in the sidecar the header names,
	 * "<file>.<hash of its bytes>.ubulk". Package and sidecar are replaced together, and only when
	 * the whole save succeeds; a package without objects is refused. Returns false with the reason logged.
	 */
	static bool SavePackage(UPackage* InOuter, UObject* InAsset, const TCHAR* Filename, FSavePackageArgs& SaveArgs);

	/**
	 * The package's main asset: of the assets directly inside it (not garbage, and with any of
	 * RequiredTopLevelFlags unless none are asked for), the one named like the package, else the
	 * only one; null when there is none or several without that name.
	 */
	UObject* FindAssetInPackage(EObjectFlags RequiredTopLevelFlags = RF_NoFlags) const;

	/** The file this package was loaded from or last saved to. */
	const FString& GetLoadedPath() const { return LoadedPath; }
	void SetLoadedPath(const FString& InPath) { LoadedPath = InPath; }

	/** Script packages hold the reflected types of one module. */
	bool IsScriptPackage() const { return GetName().StartsWith(TEXT("/Script/")); }

	//~ Begin UObject Interface
	virtual bool IsAsset() const override { return false; }
	//~ End UObject Interface

private:
	bool bDirty = false;
	bool bFullyLoaded = false;
	FString LoadedPath;
};
