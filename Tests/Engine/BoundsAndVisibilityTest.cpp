/*
 * Checks how a primitive component's bounds follow its transform, scale and local box. It also
 * checks which worlds and flags give the component a render-thread proxy, and which views show it.
 * Tests spawn the fixture's test actor in a fresh world, change its transform or visibility state,
 * then call SendAllEndOfFrameUpdates so the render state catches up before proxies are inspected.
 * FTestView builds a one-view family with game or editor show flags, so a proxy's IsShown and
 * IsShadowCast can be asked per view.
 */
#include "EngineTestFixture.h"
#include "SceneView.h"

#include <cmath>

namespace
{
	using BoundsTest = FEngineWorldTest;
	using VisibilityTest = FEngineWorldTest;

	/** A game or editor view family over World's scene, with one view; the caller owns it. */
	struct FTestView
	{
		// The show flags come from either the editor or the game initialisation mode; that choice
		// is the only difference between the two views a test builds.
		explicit FTestView(UWorld* World, bool bEditorView)
			: Family(FSceneViewFamily::ConstructionValues(nullptr, World->Scene, FEngineShowFlags(bEditorView ? ESFIM_Editor : ESFIM_Game)))
		{
			FSceneViewInitOptions Options;
			Options.ViewFamily = &Family;
			Options.ViewRect = FIntRect(0, 0, 64, 64);
			// The view is heap-allocated and kept as a const pointer so tests can pass it straight
			// to a proxy's per-view queries.
			View = new FSceneView(Options);
			Family.Views.Add(View);
		}

		FSceneViewFamilyContext Family;
		const FSceneView* View = nullptr;
	};
}

TEST_F(BoundsTest, BoundsFollowTheComponentAndItsScale)
{
	UWorld* World = MakeWorld();
	// A quarter turn about Z, a move to (10,20,30) and a scale of 2 on every axis.
	const FTransform Placement(FQuat(FVector(0, 0, 1), UE_DOUBLE_PI / 2), FVector(10, 20, 30), FVector(2, 2, 2));
	ATestActor* Actor = SpawnTestActor(World, Placement);
	UTestPrimitiveComponent* Primitive = Actor->Primitive;
	// The local box (-1,-2,-3)..(1,2,3) turned a quarter about Z and doubled.
	EXPECT_TRUE(Primitive->Bounds.Origin.Equals(FVector(10, 20, 30), 1e-9));
	// The local extent (1,2,3) has X and Y swapped by the quarter turn, giving (2,1,3), and is
	// then doubled to (4,2,6); on failure the bounds are printed.
	EXPECT_TRUE(Primitive->Bounds.BoxExtent.Equals(FVector(4, 2, 6), 1e-9)) << ToUTF8(Primitive->Bounds.ToString());
	// The cached Bounds must match a fresh CalcBounds for the current transform.
	EXPECT_TRUE(Primitive->Bounds.Equals(Primitive->CalcBounds(Primitive->GetComponentTransform()), 1e-9));

	Actor->SetActorLocation(FVector(-5, 0, 0));
	EXPECT_TRUE(Primitive->Bounds.Origin.Equals(FVector(-5, 0, 0), 1e-9)) << "moving updates the bounds at once";

	// The bounds scale multiplies the extent: (4,2,6) × 1.5 = (6,3,9); the looser 1e-6 tolerance
	// allows for the float factor.
	Primitive->SetBoundsScale(1.5f);
	EXPECT_TRUE(Primitive->Bounds.BoxExtent.Equals(FVector(6, 3, 9), 1e-6));

	// Writing LocalBox directly leaves the cached bounds stale until UpdateBounds runs.
	Primitive->LocalBox = FBox(FVector(0, 0, 0), FVector(1, 1, 1));
	EXPECT_TRUE(Primitive->Bounds.BoxExtent.Equals(FVector(6, 3, 9), 1e-6)) << "bounds change only when updated";
	Primitive->UpdateBounds();
	// The unit box has half-extent 0.5, which the transform doubles to 1 and the bounds scale
	// turns into 1.5 on each axis; the quarter turn does not change a cube.
	EXPECT_TRUE(Primitive->Bounds.BoxExtent.Equals(FVector(1.5, 1.5, 1.5), 1e-6));

	// Flushes pending render-state updates so SceneProxy carries the latest bounds.
	World->SendAllEndOfFrameUpdates();
	const FPrimitiveSceneProxy* Proxy = Primitive->SceneProxy;
	EXPECT_TRUE(Proxy->GetBounds().Equals(Primitive->Bounds, 1e-9)) << "the proxy gets the bounds with the transform";
	// Local bounds: the unit box, its extent (not its corner) scaled by 1.5 about its centre.
	EXPECT_TRUE(Proxy->GetLocalBounds().Equals(FBoxSphereBounds(FVector(0.5, 0.5, 0.5), FVector(0.75, 0.75, 0.75), 1.5 * std::sqrt(0.75)), 1e-6))
		<< ToUTF8(Proxy->GetLocalBounds().ToString());
}

TEST_F(BoundsTest, MirroredBoundsStayPositive)
{
	UWorld* World = MakeWorld();
	// A negative X scale mirrors the actor.
	ATestActor* Actor = SpawnTestActor(World, FTransform(FQuat::Identity, FVector(3, 0, 0), FVector(-2, 1, 1)));
	const FBoxSphereBounds& Bounds = Actor->Primitive->Bounds;
	EXPECT_TRUE(Bounds.Origin.Equals(FVector(3, 0, 0), 1e-9));
	// The extent stays positive: (1,2,3) scaled by |−2|, 1 and 1 gives (2,2,3).
	EXPECT_TRUE(Bounds.BoxExtent.Equals(FVector(2, 2, 3), 1e-9));
	EXPECT_GT(Bounds.SphereRadius, 0.0);
	EXPECT_TRUE(Actor->Root->Bounds.Equals(FBoxSphereBounds(FVector(3, 0, 0), FVector::ZeroVector, 0.0))) << "a plain scene component is a point";
}

TEST_F(VisibilityTest, VisibleAndHiddenInGameFlagsDecideByWorld)
{
	// Each row gives a world type and a mix of flags, with the expected IsVisible result and
	// whether a render proxy should exist.
	struct FCase
	{
		const char* Name;
		EWorldType::Type WorldType;
		bool bVisible;
		bool bHiddenInGame;
		bool bOwnerHidden;
		bool bExpectVisible;
		bool bExpectProxy;
	};
	// Game and play-in-editor worlds drop the proxy for anything hidden in game, including an
	// actor hidden in game whose component still reports visible. Editor and preview worlds keep
	// the proxy in the hidden-in-game cases. An invisible component has no proxy in any world.
	const FCase Cases[] = {
		{"game, shown", EWorldType::Game, true, false, false, true, true},
		{"game, hidden in game", EWorldType::Game, true, true, false, false, false},
		{"game, invisible", EWorldType::Game, false, false, false, false, false},
		{"game, owner hidden", EWorldType::Game, true, false, true, true, false},
		{"play in editor, hidden in game", EWorldType::PIE, true, true, false, false, false},
		{"editor, hidden in game", EWorldType::Editor, true, true, false, true, true},
		{"editor, owner hidden in game", EWorldType::Editor, true, false, true, true, true},
		{"editor, invisible", EWorldType::Editor, false, false, false, false, false},
		{"preview, hidden in game", EWorldType::EditorPreview, true, true, false, true, true},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		// Each case gets its own world; the fixture's TearDown destroys all of them.
		UWorld* World = MakeWorld(Case.WorldType);
		ATestActor* Actor = SpawnTestActor(World);
		Actor->Primitive->SetVisibility(Case.bVisible);
		Actor->Primitive->SetHiddenInGame(Case.bHiddenInGame);
		Actor->SetActorHiddenInGame(Case.bOwnerHidden);
		// Applies the flag changes to the render state before it is checked.
		World->SendAllEndOfFrameUpdates();
		EXPECT_EQ(Actor->Primitive->IsVisible(), Case.bExpectVisible);
		EXPECT_EQ(Actor->Primitive->SceneProxy != nullptr, Case.bExpectProxy);
		// Only the test primitive can make a proxy in this actor, so the scene holds exactly one
		// proxy or none.
		EXPECT_EQ(GetSceneProxies(World).Num(), Case.bExpectProxy ? 1 : 0);
	}
}

TEST_F(VisibilityTest, VisibilityPropagatesToChildrenWhenAsked)
{
	UWorld* World = MakeWorld(EWorldType::Game);
	ATestActor* Actor = SpawnTestActor(World);
	// The one-argument form changes only the root's own flag.
	Actor->Root->SetVisibility(false);
	EXPECT_FALSE(Actor->Root->GetVisibleFlag());
	EXPECT_TRUE(Actor->Primitive->GetVisibleFlag()) << "without propagation the child keeps its flag";
	// The second argument propagates the flag to the attached child.
	Actor->Root->SetVisibility(false, true);
	EXPECT_FALSE(Actor->Primitive->GetVisibleFlag());
	World->SendAllEndOfFrameUpdates();
	EXPECT_EQ(Actor->Primitive->SceneProxy, nullptr);

	Actor->Root->SetVisibility(true, true);
	// bHiddenInGame propagates too; in a game world it removes the child's proxy even though the
	// visible flag is back on.
	Actor->Root->SetHiddenInGame(true, true);
	EXPECT_TRUE(Actor->Primitive->bHiddenInGame);
	World->SendAllEndOfFrameUpdates();
	EXPECT_EQ(Actor->Primitive->SceneProxy, nullptr);
	// Clearing the flag again and flushing brings a new proxy back.
	Actor->Root->SetHiddenInGame(false, true);
	World->SendAllEndOfFrameUpdates();
	EXPECT_NE(Actor->Primitive->SceneProxy, nullptr);
}

TEST_F(VisibilityTest, TheProxyIsShownByTheViewsThatShouldShowIt)
{
	// An editor world keeps proxies for hidden-in-game primitives, so the game and editor views
	// can be compared on the same proxies.
	UWorld* Editor = MakeWorld(EWorldType::Editor);
	ATestActor* Shown = SpawnTestActor(Editor);
	ATestActor* HiddenInGame = SpawnTestActor(Editor);
	HiddenInGame->Primitive->SetHiddenInGame(true);
	ATestActor* CastsShadow = SpawnTestActor(Editor);
	// Only this actor casts shadows; Shown keeps its default, which the editor view reports as not
	// casting.
	CastsShadow->Primitive->SetCastShadow(true);
	Editor->SendAllEndOfFrameUpdates();

	// Both views read the same scene and differ only in their show flags.
	const FTestView GameView(Editor, false);
	const FTestView EditorView(Editor, true);
	EXPECT_TRUE(Shown->Primitive->SceneProxy->IsShown(GameView.View));
	EXPECT_TRUE(Shown->Primitive->SceneProxy->IsShown(EditorView.View));
	EXPECT_FALSE(Shown->Primitive->SceneProxy->IsShadowCast(EditorView.View));
	EXPECT_TRUE(CastsShadow->Primitive->SceneProxy->IsShadowCast(EditorView.View));
	// In the editor a primitive hidden in game is drawn by editor views and not by the game view.
	ASSERT_NE(HiddenInGame->Primitive->SceneProxy, nullptr);
	EXPECT_FALSE(HiddenInGame->Primitive->SceneProxy->IsShown(GameView.View));
	EXPECT_TRUE(HiddenInGame->Primitive->SceneProxy->IsShown(EditorView.View));

	// A third view in the editor family hides two primitives by ComponentId; HiddenInGame is not
	// listed, so it stays shown.
	FSceneViewInitOptions Options;
	Options.ViewFamily = &EditorView.Family;
	Options.HiddenPrimitives.Add(Shown->Primitive->ComponentId);
	Options.HiddenPrimitives.Add(CastsShadow->Primitive->ComponentId);
	const FSceneView Hiding(Options);
	EXPECT_FALSE(Shown->Primitive->SceneProxy->IsShown(&Hiding)) << "a view may hide single primitives";
	EXPECT_FALSE(CastsShadow->Primitive->SceneProxy->IsShadowCast(&Hiding)) << "a primitive a view hides casts no shadow in it";
	EXPECT_TRUE(HiddenInGame->Primitive->SceneProxy->IsShown(&Hiding));
}
