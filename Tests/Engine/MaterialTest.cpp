/*
 * Checks material relevance flags, the default materials, a mesh's combined material relevance,
 * usage flags and the material render proxy. MakeMaterial builds a throwaway UMaterial with the
 * given blend mode, sidedness and domain. ReadBaseColor reads a proxy's colour inside a render
 * command and flushes, so the captured local is written before the function returns. Tests that
 * touch render-thread code start the rendering thread, and the fixture's TearDown stops it.
 */
#include "Components/MeshComponent.h"
#include "Components/StaticMeshComponent.h"
#include "UObject/UnrealType.h"
#include "EngineTestFixture.h"
#include "Engine/Engine.h"
#include "Materials/Material.h"
#include "Materials/MaterialRenderProxy.h"
#include "PrimitiveViewRelevance.h"

namespace
{
	using MaterialTest = FEngineWorldTest;

	UMaterial* MakeMaterial(EBlendMode BlendMode, bool bTwoSided = false, EMaterialDomain Domain = MD_Surface)
	{
		UMaterial* Material = NewObject<UMaterial>();
		Material->BlendMode = BlendMode;
		Material->TwoSided = bTwoSided;
		Material->MaterialDomain = Domain;
		return Material;
	}

	/** Reads a proxy's base colour on the render thread. */
	FLinearColor ReadBaseColor(const FMaterialRenderProxy* Proxy)
	{
		FLinearColor Color;
		// Color is captured by reference; the flush below keeps that reference valid until the
		// command has run.
		ENQUEUE_RENDER_COMMAND(ReadBaseColor)([Proxy, &Color](FRHICommandListImmediate&) {
			Color = Proxy->GetBaseColor_RenderThread();
		});
		FlushRenderingCommands();
		return Color;
	}
}

TEST_F(MaterialTest, RelevanceFollowsTheBlendModeSidednessAndDomain)
{
	struct FCase
	{
		const char* Name;
		UMaterial* Material;
		bool bOpaque;
		bool bMasked;
		bool bTranslucent;
		bool bTwoSided;
		bool bDecal;
	};
	// A deferred-decal domain with translucent blend counts as a decal, not as translucency.
	const FCase Cases[] = {
		{"opaque", MakeMaterial(BLEND_Opaque), true, false, false, false, false},
		{"masked, two-sided", MakeMaterial(BLEND_Masked, true), false, true, false, true, false},
		{"translucent", MakeMaterial(BLEND_Translucent), false, false, true, false, false},
		{"additive", MakeMaterial(BLEND_Additive), false, false, true, false, false},
		{"a decal", MakeMaterial(BLEND_Translucent, false, MD_DeferredDecal), false, false, false, false, true},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		const FMaterialRelevance Relevance = Case.Material->GetRelevance(ERHIFeatureLevel::SM5);
		EXPECT_EQ(Relevance.bOpaque, Case.bOpaque);
		EXPECT_EQ(Relevance.bMasked, Case.bMasked);
		EXPECT_EQ(Relevance.bNormalTranslucency, Case.bTranslucent);
		EXPECT_EQ(Relevance.HasTranslucency(), Case.bTranslucent);
		EXPECT_EQ(Relevance.bTwoSided, Case.bTwoSided);
		EXPECT_EQ(Relevance.bDecal, Case.bDecal);
		// The concurrent query must give the same relevance as the game-thread one.
		EXPECT_EQ(Relevance, Case.Material->GetRelevance_Concurrent(ERHIFeatureLevel::SM5));
	}
}

TEST_F(MaterialTest, RelevanceCombinesAndReachesTheViewRelevance)
{
	FMaterialRelevance Combined = MakeMaterial(BLEND_Opaque)->GetRelevance(ERHIFeatureLevel::SM5);
	// |= combines the bits of both materials.
	Combined |= MakeMaterial(BLEND_Masked, true)->GetRelevance(ERHIFeatureLevel::SM5);
	EXPECT_TRUE(Combined.bOpaque && Combined.bMasked && Combined.bTwoSided);
	EXPECT_FALSE(Combined.bNormalTranslucency);
	// The combined relevance differs from the opaque material's relevance alone.
	EXPECT_NE(Combined, MakeMaterial(BLEND_Opaque)->GetRelevance(ERHIFeatureLevel::SM5));

	FPrimitiveViewRelevance ViewRelevance;
	ViewRelevance.bDrawRelevance = true;
	ViewRelevance.bNormalTranslucency = true;
	// SetPrimitiveViewRelevance adds the material bits; bits already set in the view relevance
	// stay set.
	Combined.SetPrimitiveViewRelevance(ViewRelevance);
	EXPECT_TRUE(ViewRelevance.bOpaque && ViewRelevance.bMasked && ViewRelevance.bTwoSided);
	EXPECT_TRUE(ViewRelevance.bNormalTranslucency) << "the material bits are added to what the view relevance has";
	EXPECT_TRUE(ViewRelevance.bDrawRelevance);
}

TEST_F(MaterialTest, TheDefaultMaterialsAreOnePerDomainAndRooted)
{
	UMaterial* Surface = UMaterial::GetDefaultMaterial(MD_Surface);
	ASSERT_NE(Surface, nullptr);
	// A repeated call for the same domain returns the same object.
	EXPECT_EQ(Surface, UMaterial::GetDefaultMaterial(MD_Surface));
	EXPECT_EQ(Surface->GetName(), TEXT("WorldGridMaterial"));
	EXPECT_EQ(Surface->MaterialDomain, MD_Surface);
	EXPECT_TRUE(Surface->GetRelevance(ERHIFeatureLevel::SM5).bOpaque);
	EXPECT_TRUE(Surface->IsRooted());
	UMaterial* Decal = UMaterial::GetDefaultMaterial(MD_DeferredDecal);
	EXPECT_NE(Decal, Surface);
	EXPECT_EQ(Decal->MaterialDomain, MD_DeferredDecal);
	// Being rooted lets the default material survive a collection.
	CollectGarbage();
	EXPECT_TRUE(IsValid(UMaterial::GetDefaultMaterial(MD_Surface)));
}

TEST_F(MaterialTest, AMeshWithoutMaterialsTakesTheDefaultSurfaceRelevance)
{
	UWorld* World = MakeWorld();
	AActor* Actor = World->SpawnActor<AActor>();
	UMeshComponent* Mesh = NewObject<UStaticMeshComponent>(Actor);
	EXPECT_EQ(Mesh->GetMaterialRelevance(ERHIFeatureLevel::SM5), FMaterialRelevance()) << "no slots, no relevance";

	// Setting slot 1 grows the slot list to two entries and leaves slot 0 empty.
	Mesh->SetMaterial(1, MakeMaterial(BLEND_Translucent));
	EXPECT_EQ(Mesh->GetNumMaterials(), 2);
	EXPECT_EQ(Mesh->GetMaterial(0), nullptr);
	const FMaterialRelevance Relevance = Mesh->GetMaterialRelevance(ERHIFeatureLevel::SM5);
	EXPECT_TRUE(Relevance.bOpaque) << "the empty slot counts as the default surface material";
	EXPECT_TRUE(Relevance.bNormalTranslucency);

	UMaterial* Overlay = MakeMaterial(BLEND_Masked);
	Mesh->SetOverlayMaterial(Overlay);
	EXPECT_TRUE(Mesh->GetMaterialRelevance(ERHIFeatureLevel::SM5).bMasked);
	TArray<UMaterialInterface*> Used;
	Mesh->GetUsedMaterials(Used);
	// Only slot 1 and the overlay appear in the used list.
	EXPECT_EQ(Used, (TArray<UMaterialInterface*>{Mesh->GetMaterial(1), Overlay})) << "empty slots are not used; the overlay is";
}

TEST_F(MaterialTest, UsageChecksAreRecordedFromAnyThread)
{
	StartRenderingThread();
	UMaterial* Material = MakeMaterial(BLEND_Opaque);
	EXPECT_FALSE(Material->GetUsageByFlag(MATUSAGE_GeometryCache));
	// The concurrent check returns true and records the usage flag.
	EXPECT_TRUE(Material->CheckMaterialUsage_Concurrent(MATUSAGE_GeometryCache));
	// The same call from the render thread also records its flag, which is visible after the
	// flush.
	ENQUEUE_RENDER_COMMAND(CheckUsage)([Material](FRHICommandListImmediate&) {
		Material->CheckMaterialUsage_Concurrent(MATUSAGE_SkeletalMesh);
	});
	FlushRenderingCommands();
	EXPECT_TRUE(Material->GetUsageByFlag(MATUSAGE_GeometryCache));
	EXPECT_TRUE(Material->GetUsageByFlag(MATUSAGE_SkeletalMesh));
	EXPECT_FALSE(Material->GetUsageByFlag(MATUSAGE_StaticLighting));
}

TEST_F(MaterialTest, TheRenderProxyCarriesTheBaseColourToTheRenderThread)
{
	StartRenderingThread();
	UMaterial* Material = MakeMaterial(BLEND_Opaque);
	FMaterialRenderProxy* Proxy = Material->GetRenderProxy();
	ASSERT_NE(Proxy, nullptr);
	EXPECT_EQ(Proxy->GetMaterialInterface(), Material);
	EXPECT_EQ(Proxy->GetMaterialName(), Material->GetName());
	// A new material's proxy starts at mid grey.
	EXPECT_EQ(ReadBaseColor(Proxy), FLinearColor(0.5f, 0.5f, 0.5f, 1.0f));

	Material->SetBaseColor(FLinearColor(1.0f, 0.25f, 0.0f, 1.0f));
	EXPECT_EQ(ReadBaseColor(Proxy), FLinearColor(1.0f, 0.25f, 0.0f, 1.0f));

	// Assigning the field alone does not reach the proxy; PostEditChangeProperty pushes the new
	// colour to it.
	Material->BaseColor = FLinearColor(0.0f, 0.0f, 1.0f, 1.0f);
	FPropertyChangedEvent Event(nullptr);
	Material->PostEditChangeProperty(Event);
	EXPECT_EQ(ReadBaseColor(Proxy), FLinearColor(0.0f, 0.0f, 1.0f, 1.0f));
}

TEST_F(MaterialTest, AColouredProxyDrawsItsParentInItsOwnColour)
{
	MakeWorld();
	ASSERT_NE(GEngine->WireframeMaterial, nullptr);
	const FMaterialRenderProxy* Wireframe = GEngine->WireframeMaterial->GetRenderProxy();
	// The coloured proxy wraps the wireframe proxy and reports the wireframe material as its
	// interface; it reads back its own colour while the parent stays white.
	FColoredMaterialRenderProxy* Colored = new FColoredMaterialRenderProxy(Wireframe, FLinearColor(0.0f, 0.5f, 1.0f, 1.0f));
	EXPECT_EQ(Colored->Parent, Wireframe);
	EXPECT_EQ(Colored->ColorParamName, FName(TEXT("Color")));
	EXPECT_EQ(Colored->GetMaterialInterface(), GEngine->WireframeMaterial.Get());
	EXPECT_EQ(ReadBaseColor(Colored), FLinearColor(0.0f, 0.5f, 1.0f, 1.0f));
	EXPECT_EQ(ReadBaseColor(Wireframe), FLinearColor(1.0f, 1.0f, 1.0f, 1.0f));
	// Deleted on the render thread, queued behind the earlier reads; the flush ensures the delete
	// has run before the test ends.
	ENQUEUE_RENDER_COMMAND(DeleteColoredProxy)([Colored](FRHICommandListImmediate&) {
		delete Colored;
	});
	FlushRenderingCommands();
}
