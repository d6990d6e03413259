#pragma once

#include "CoreMinimal.h"
#include "IDetailCustomization.h"

#include "CorvaneEditorTesting.h"

class FAssetThumbnailPool;
class IDetailLayoutBuilder;
class IDetailPropertyRow;
class IPropertyHandle;
class UObject;

/**
 * Details of a selected USubdivComponent: the brand category always exists, an Alembic-driven
 * component's Frame slider is limited to its cache's frames, and the asset picker offers only the
 * assets cooked from the component's own source mesh. Game thread.
 */
class CORVANEEDITOR_TESTING_API FSubdivComponentDetails : public IDetailCustomization
{
public:
	/** The layout delegate registered for "SubdivComponent". */
	static TSharedRef<IDetailCustomization> MakeInstance();

	//~ Begin IDetailCustomization Interface
	virtual void CustomizeDetails(IDetailLayoutBuilder& DetailBuilder) override;
	//~ End IDetailCustomization Interface
};

/**
 * Wraps the engine's own skeletal mesh component details: they are built unchanged, then the
 * settings of the subdivision components attached to the selection are added. Game thread.
 */
class CORVANEEDITOR_TESTING_API FSubdivSkeletalMeshDetails : public IDetailCustomization
{
public:
	/** Inner: the engine's customisation, or null when its layout delegate was unbound. */
	explicit FSubdivSkeletalMeshDetails(TSharedPtr<IDetailCustomization> InInner);
	virtual ~FSubdivSkeletalMeshDetails() override;

	//~ Begin IDetailCustomization Interface
	virtual void PendingDelete() override;
	virtual void CustomizeDetails(const TSharedPtr<IDetailLayoutBuilder>& DetailBuilder) override;
	virtual void CustomizeDetails(IDetailLayoutBuilder& DetailBuilder) override;
	//~ End IDetailCustomization Interface

private:
	TSharedPtr<IDetailCustomization> Inner;
};

/** Adds, in the brand category, the settings of the subdivision components attached to the customised skeletal mesh components. */
CORVANEEDITOR_TESTING_API void AddSubdivChildSection(IDetailLayoutBuilder& DetailBuilder);

/**
 * Makes Row a picker of USubdivInfo assets bound to Handle that hides every asset not cooked from
 * SourceMesh (a skeletal mesh); with no source mesh, or once it is gone, nothing is hidden.
 */
CORVANEEDITOR_TESTING_API void BuildSubdivInfoPickerRow(
	IDetailPropertyRow& Row, const TSharedPtr<IPropertyHandle>& Handle, const TSharedPtr<FAssetThumbnailPool>& ThumbnailPool, UObject* SourceMesh);
