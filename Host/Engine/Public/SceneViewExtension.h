#pragma once

#include "CoreMinimal.h"
#include "Templates/SharedPointer.h"

class FRDGBuilder;
class FSceneView;
class FSceneViewFamily;

/**
 * Hooks a plug-in adds to every view-family render, called in this order: SetupViewFamily, SetupView
 * for each view and BeginRenderViewFamily on the game thread, then PreInitViews_RenderThread on the
 * render thread before the renderer initialises its views.
 */
class ISceneViewExtension
{
public:
	virtual ~ISceneViewExtension() = default;

	/** Game thread, when the family is set up. */
	virtual void SetupViewFamily(FSceneViewFamily& InViewFamily) { (void)InViewFamily; }
	/** Game thread, for each view of the family. */
	virtual void SetupView(FSceneViewFamily& InViewFamily, FSceneView& InView)
	{
		(void)InViewFamily;
		(void)InView;
	}
	/** Game thread, just before the family is sent to the render thread. */
	virtual void BeginRenderViewFamily(FSceneViewFamily& InViewFamily) { (void)InViewFamily; }
	/** Render thread, once per view family, before the renderer initialises its views. */
	virtual void PreInitViews_RenderThread(FRDGBuilder& GraphBuilder) { (void)GraphBuilder; }
	virtual int32 GetPriority() const { return 0; }
};

/** Proof that an extension is being made by FSceneViewExtensions::NewExtension, which registers it. */
class FAutoRegister
{
	friend class FSceneViewExtensions;
	FAutoRegister() = default;
};

class ENGINE_API FSceneViewExtensionBase : public ISceneViewExtension, public TSharedFromThis<FSceneViewExtensionBase, ESPMode::ThreadSafe>
{
public:
	explicit FSceneViewExtensionBase(const FAutoRegister&) {}
	virtual ~FSceneViewExtensionBase() override = default;
};

/**
 * The engine's list of scene view extensions. It holds them weakly: an extension lives as long as its
 * creator keeps a strong reference, and drops out of the list when that goes.
 */
class ENGINE_API FSceneViewExtensions
{
public:
	template <typename ExtensionType, typename... ArgTypes>
	static TSharedRef<ExtensionType, ESPMode::ThreadSafe> NewExtension(ArgTypes&&... Args)
	{
		TSharedRef<ExtensionType, ESPMode::ThreadSafe> Extension = MakeShareable(new ExtensionType(FAutoRegister(), Forward<ArgTypes>(Args)...));
		RegisterExtension(Extension);
		return Extension;
	}

	/** The extensions still alive, highest priority first, as the renderer calls them. */
	static TArray<TSharedRef<ISceneViewExtension, ESPMode::ThreadSafe>> GatherActiveExtensions();

private:
	static void RegisterExtension(const TSharedRef<ISceneViewExtension, ESPMode::ThreadSafe>& Extension);
};
