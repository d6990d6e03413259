/*
 * Checks how a component's render state and transform changes are queued on the game thread and
 * applied once at the end of the frame. A dirty mark or moved transform only sets a flag; a tick
 * or SendAllEndOfFrameUpdates then either replaces the proxy or sends one transform. The tests
 * count proxies created and transforms sent on the test component and, where a render thread runs,
 * also read the lifecycle log or the proxy's received transforms after a flush. One table of
 * setting changes shows which changes replace the proxy, which leave it alone, and which remove it
 * from the scene. The last test checks which component settings the new proxy carries.
 */
#include "EngineTestFixture.h"

#include <functional>

namespace
{
	using RenderStateTest = FEngineWorldTest;

	// Counts exact matches, so a name that appears more than once is counted each time.
	int32 CountOf(const TArray<FString>& Names, const TCHAR* Name)
	{
		int32 Count = 0;
		for (const FString& Entry : Names)
		{
			Count += Entry == Name ? 1 : 0;
		}
		return Count;
	}
}

TEST_F(RenderStateTest, ADirtyRenderStateIsRecreatedOnceAtTheEndOfTheFrame)
{
	StartRenderingThread();
	UWorld* World = MakeWorld();
	ATestActor* Actor = SpawnTestActor(World);
	UTestPrimitiveComponent* Primitive = Actor->Primitive;
	FPrimitiveSceneProxy* OldProxy = Primitive->SceneProxy;
	FlushRenderingCommands();
	// Flushed before the reset so spawn-time render events are not counted below.
	FTestLifecycleLog::Reset();

	// Three marks in one frame must still cause only one recreation.
	for (int32 Mark = 0; Mark < 3; ++Mark)
	{
		Primitive->MarkRenderStateDirty();
	}
	EXPECT_TRUE(Primitive->IsRenderStateDirty());
	EXPECT_EQ(Primitive->SceneProxy, OldProxy) << "nothing changes before the end of the frame";
	EXPECT_EQ(Primitive->NumProxiesCreated, 1);

	// The tick applies the pending recreation, creating the second proxy.
	World->Tick(LEVELTICK_All, 0.016f);
	EXPECT_FALSE(Primitive->IsRenderStateDirty());
	EXPECT_EQ(Primitive->NumProxiesCreated, 2) << "three marks, one recreation";
	World->SendAllEndOfFrameUpdates();
	World->Tick(LEVELTICK_All, 0.016f);
	// The second tick finds nothing dirty, so the proxy count stays at 2.
	EXPECT_EQ(Primitive->NumProxiesCreated, 2) << "a clean component is left alone";

	FlushRenderingCommands();
	const TArray<FString> Names = FTestLifecycleLog::GetNames(Primitive->ComponentId.PrimIDValue);
	// Since the reset, exactly one proxy was deleted and one proxy's render resources were set up.
	EXPECT_EQ(CountOf(Names, TEXT("ProxyDeleted")), 1);
	EXPECT_EQ(CountOf(Names, TEXT("CreateRenderThreadResources")), 1);
	const TArray<FPrimitiveSceneProxy*> Proxies = GetSceneProxies(World);
	ASSERT_EQ(Proxies.Num(), 1);
	EXPECT_EQ(Proxies[0], Primitive->SceneProxy);
}

TEST_F(RenderStateTest, ADirtyTransformIsSentOnceWithoutANewProxy)
{
	StartRenderingThread();
	UWorld* World = MakeWorld();
	ATestActor* Actor = SpawnTestActor(World);
	UTestPrimitiveComponent* Primitive = Actor->Primitive;
	FTestPrimitiveSceneProxy* Proxy = static_cast<FTestPrimitiveSceneProxy*>(Primitive->SceneProxy);
	const int32 SentBefore = Primitive->NumRenderTransformsSent;

	Actor->SetActorLocation(FVector(100, 0, 0));
	// Two moves before the end of the frame leave only the last location, (200, 0, 0), to send.
	Actor->SetActorLocation(FVector(200, 0, 0));
	EXPECT_TRUE(Primitive->IsRenderTransformDirty());
	World->SendAllEndOfFrameUpdates();
	EXPECT_FALSE(Primitive->IsRenderTransformDirty());
	// Both moves together count as a single transform sent, and no new proxy is made.
	EXPECT_EQ(Primitive->NumRenderTransformsSent, SentBefore + 1);
	EXPECT_EQ(Primitive->NumProxiesCreated, 1);
	EXPECT_EQ(Primitive->SceneProxy, Proxy);

	FlushRenderingCommands();
	// The first transform came with the proxy; the moves arrive as one.
	ASSERT_EQ(Proxy->ReceivedTransforms.Num(), 2);
	EXPECT_TRUE(MatricesNear(Proxy->ReceivedTransforms[1], FTranslationMatrix(FVector(200, 0, 0))));
	// The proxy's bounds follow the new location as well as its matrix.
	EXPECT_TRUE(Proxy->GetBounds().Origin.Equals(FVector(200, 0, 0), 1e-9));
}

TEST_F(RenderStateTest, ARecreationMakesASeparateTransformUpdateUnnecessary)
{
	// No render thread runs here, so the new proxy can be read directly after the update.
	UWorld* World = MakeWorld();
	ATestActor* Actor = SpawnTestActor(World);
	UTestPrimitiveComponent* Primitive = Actor->Primitive;
	const int32 SentBefore = Primitive->NumRenderTransformsSent;
	Actor->SetActorLocation(FVector(0, 50, 0));
	Primitive->MarkRenderStateDirty();
	World->SendAllEndOfFrameUpdates();
	// The transform change is already part of the recreated proxy, so no separate transform is
	// counted.
	EXPECT_EQ(Primitive->NumRenderTransformsSent, SentBefore);
	EXPECT_EQ(Primitive->NumProxiesCreated, 2);
	EXPECT_TRUE(MatricesNear(Primitive->SceneProxy->GetLocalToWorld(), FTranslationMatrix(FVector(0, 50, 0)))) << "the new proxy is made where the component is";
}

TEST_F(RenderStateTest, OnlyARegisteredComponentWithRenderStateIsQueued)
{
	UWorld* World = MakeWorld();
	ATestActor* Actor = SpawnTestActor(World);
	UTestPrimitiveComponent* Primitive = Actor->Primitive;

	Primitive->UnregisterComponent();
	// Marks on an unregistered component set no flags and queue nothing.
	Primitive->MarkRenderStateDirty();
	Primitive->MarkRenderTransformDirty();
	EXPECT_FALSE(Primitive->IsRenderStateDirty());
	EXPECT_FALSE(Primitive->IsRenderTransformDirty());
	World->SendAllEndOfFrameUpdates();
	EXPECT_EQ(Primitive->NumProxiesCreated, 1);

	// Queued, then unregistered before the end of the frame: the update is dropped.
	Primitive->RegisterComponent();
	Primitive->MarkRenderStateDirty();
	Primitive->UnregisterComponent();
	World->SendAllEndOfFrameUpdates();
	EXPECT_EQ(Primitive->NumProxiesCreated, 2) << "only the registration made a proxy";
	EXPECT_EQ(Primitive->SceneProxy, nullptr);
}

TEST_F(RenderStateTest, RenderingSettingsRecreateTheProxyOnlyWhenTheyChange)
{
	enum class EOutcome
	{
		Kept,
		Remade,
		/** Recreated without a proxy: a hidden component is not in the scene. */
		Removed,
	};
	struct FCase
	{
		const char* Name;
		std::function<void(UTestPrimitiveComponent*)> Change;
		EOutcome Outcome;
	};
	const FCase Cases[] = {
		{"cast shadow on", [](UTestPrimitiveComponent* C) { C->SetCastShadow(true); }, EOutcome::Remade},
		{"cast shadow as it is", [](UTestPrimitiveComponent* C) { C->SetCastShadow(C->CastShadow); }, EOutcome::Kept},
		{"main pass off", [](UTestPrimitiveComponent* C) { C->SetRenderInMainPass(false); }, EOutcome::Remade},
		{"depth pass off", [](UTestPrimitiveComponent* C) { C->SetRenderInDepthPass(false); }, EOutcome::Remade},
		{"decals off", [](UTestPrimitiveComponent* C) { C->SetReceivesDecals(false); }, EOutcome::Remade},
		{"lighting channel 2", [](UTestPrimitiveComponent* C) { C->SetLightingChannels(true, false, true); }, EOutcome::Remade},
		{"the default lighting channels", [](UTestPrimitiveComponent* C) { C->SetLightingChannels(true, false, false); }, EOutcome::Kept},
		{"hidden", [](UTestPrimitiveComponent* C) { C->SetVisibility(false); }, EOutcome::Removed},
		{"visible as it is", [](UTestPrimitiveComponent* C) { C->SetVisibility(true); }, EOutcome::Kept},
		{"hidden in game", [](UTestPrimitiveComponent* C) { C->SetHiddenInGame(true); }, EOutcome::Removed},
		{"static", [](UTestPrimitiveComponent* C) { C->SetMobility(EComponentMobility::Static); }, EOutcome::Remade},
		{"bounds scale", [](UTestPrimitiveComponent* C) { C->SetBoundsScale(2.0f); }, EOutcome::Kept},
	};
	// A game world, which the hidden-in-game case needs in order to take effect.
	UWorld* World = MakeWorld(EWorldType::Game);
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		// Each case spawns a new actor, so every case starts from one proxy created and sees only
		// its own change.
		ATestActor* Actor = SpawnTestActor(World);
		const FPrimitiveSceneProxy* OldProxy = Actor->Primitive->SceneProxy;
		// Cases that set a value to what it already is must leave the proxy alone.
		Case.Change(Actor->Primitive);
		World->SendAllEndOfFrameUpdates();
		switch (Case.Outcome)
		{
		case EOutcome::Kept:
			EXPECT_EQ(Actor->Primitive->SceneProxy, OldProxy);
			EXPECT_EQ(Actor->Primitive->NumProxiesCreated, 1);
			break;
		case EOutcome::Remade:
			EXPECT_NE(Actor->Primitive->SceneProxy, nullptr);
			EXPECT_EQ(Actor->Primitive->NumProxiesCreated, 2);
			break;
		case EOutcome::Removed:
			EXPECT_EQ(Actor->Primitive->SceneProxy, nullptr);
			// The component's render state stays created even though it no longer has a proxy.
			EXPECT_TRUE(Actor->Primitive->IsRenderStateCreated());
			break;
		}
	}
}

TEST_F(RenderStateTest, TheProxyCopiesTheComponentsSettings)
{
	UWorld* World = MakeWorld();
	FActorSpawnParameters Parameters;
	// Runs before the actor is spawned, so the first proxy is built with these settings.
	Parameters.CustomPreSpawnInitalization = [](AActor* Actor) {
		UTestPrimitiveComponent* Primitive = static_cast<ATestActor*>(Actor)->Primitive;
		Primitive->CastShadow = true;
		Primitive->bRenderInMainPass = false;
		Primitive->bReceivesDecals = false;
		Primitive->LightingChannels = FLightingChannels(false, true, true);
		Primitive->Mobility = EComponentMobility::Stationary;
	};
	ATestActor* Actor = World->SpawnActor<ATestActor>(Parameters);
	const FPrimitiveSceneProxy* Proxy = Actor->Primitive->SceneProxy;
	ASSERT_NE(Proxy, nullptr);
	EXPECT_EQ(Proxy->GetPrimitiveComponentId(), Actor->Primitive->ComponentId);
	EXPECT_FALSE(Proxy->ShouldRenderInMainPass());
	EXPECT_TRUE(Proxy->ShouldRenderInDepthPass());
	EXPECT_FALSE(Proxy->ReceivesDecals());
	// Channels 1 and 2 are set and channel 0 is not, giving the mask 2 + 4 = 6.
	EXPECT_EQ(Proxy->GetLightingChannelMask(), 6);
	EXPECT_EQ(Proxy->GetMobility(), EComponentMobility::Stationary);
	// Stationary mobility still counts as movable, and the test also expects velocity to be drawn.
	EXPECT_TRUE(Proxy->IsMovable()) << "stationary primitives may move";
	EXPECT_TRUE(Proxy->DrawsVelocity());
	EXPECT_EQ(Proxy->GetOwnerName(), Actor->GetFName());
	EXPECT_EQ(&Proxy->GetScene(), World->Scene);
	EXPECT_EQ(Proxy->GetScene().GetFeatureLevel(), World->GetFeatureLevel());
	EXPECT_NE(Proxy->GetTypeHash(), 0u);
	EXPECT_GE(Proxy->GetMemoryFootprint(), uint32(sizeof(FTestPrimitiveSceneProxy)));

	ATestActor* Other = SpawnTestActor(World);
	// Proxies of the same class share one type hash.
	EXPECT_EQ(Other->Primitive->SceneProxy->GetTypeHash(), Proxy->GetTypeHash()) << "one hash per proxy class";
	EXPECT_GT(Other->Primitive->ComponentId.PrimIDValue, Actor->Primitive->ComponentId.PrimIDValue) << "ids only grow";
}
