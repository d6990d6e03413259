/*
 * Tests world ticking with tick recorders. The cases cover tick-group order and registration order
 * within a group, the delta time passed down, which tick functions are enabled and registered, how
 * the level tick type filters ticks, actors ticking before their components, and render updates at
 * the end of a world tick. Each test reads the shared recorder list, which TickNames turns into
 * names in run order.
 */
#include "EngineTestFixture.h"

namespace
{
	using TickTest = FEngineWorldTest;

	TArray<FString> TickNames()
	{
		TArray<FString> Names;
		// Reads the shared static list directly. It holds records from every recorder and ticking
		// actor since the last reset.
		for (const FTestTickRecord& Record : UTickRecorderComponent::GetTicks())
		{
			Names.Add(Record.Name.ToString());
		}
		return Names;
	}

	/** A recorder named Name on Actor, ticking in Group; registered. */
	UTickRecorderComponent* AddRecorder(AActor* Actor, const TCHAR* Name, ETickingGroup Group)
	{
		// The actor is the outer, so the component belongs to it. The group is set before
		// registration, so the tick function registers in that group.
		UTickRecorderComponent* Recorder = NewObject<UTickRecorderComponent>(Actor, FName(Name));
		Recorder->SetTickGroup(Group);
		Recorder->RegisterComponent();
		return Recorder;
	}
}

TEST_F(TickTest, ComponentsTickGroupByGroupInRegistrationOrderWithTheFramesDeltaTime)
{
	UWorld* World = MakeWorld();
	FActorSpawnParameters Parameters;
	Parameters.bDeferConstruction = true;
	AActor* Actor = World->SpawnActor<AActor>(Parameters);
	// Recorders are added out of group order. Within TG_PrePhysics, A is registered before B, and
	// the expected order keeps that.
	AddRecorder(Actor, TEXT("PostPhysicsA"), TG_PostPhysics);
	AddRecorder(Actor, TEXT("PrePhysicsA"), TG_PrePhysics);
	AddRecorder(Actor, TEXT("PostUpdate"), TG_PostUpdateWork);
	AddRecorder(Actor, TEXT("PrePhysicsB"), TG_PrePhysics);
	AddRecorder(Actor, TEXT("DuringPhysics"), TG_DuringPhysics);

	World->Tick(LEVELTICK_All, 0.25f);
	EXPECT_EQ(TickNames(), (TArray<FString>{TEXT("PrePhysicsA"), TEXT("PrePhysicsB"), TEXT("DuringPhysics"), TEXT("PostPhysicsA"), TEXT("PostUpdate")}));
	for (const FTestTickRecord& Record : UTickRecorderComponent::GetTicks())
	{
		EXPECT_EQ(Record.DeltaTime, 0.25f);
		EXPECT_EQ(Record.TickType, LEVELTICK_All);
	}
	World->Tick(LEVELTICK_All, 0.5f);
	// Five recorders over two frames give 10 records. World time adds up to 0.25 + 0.5 = 0.75,
	// while the delta is only the last frame's.
	EXPECT_EQ(UTickRecorderComponent::GetTicks().Num(), 10);
	EXPECT_DOUBLE_EQ(World->GetTimeSeconds(), 0.75);
	EXPECT_EQ(World->GetDeltaSeconds(), 0.5f);
}

TEST_F(TickTest, OnlyEnabledRegisteredTicksRun)
{
	UWorld* World = MakeWorld();
	FActorSpawnParameters Parameters;
	Parameters.bDeferConstruction = true;
	AActor* Actor = World->SpawnActor<AActor>(Parameters);
	// Four ways a tick can be off: disabled after registering, unregistered, registered with
	// bStartWithTickEnabled false, and bCanEverTick false. The last one keeps the tick function
	// from registering at all.
	UTickRecorderComponent* Enabled = AddRecorder(Actor, TEXT("Enabled"), TG_PrePhysics);
	UTickRecorderComponent* Disabled = AddRecorder(Actor, TEXT("Disabled"), TG_PrePhysics);
	UTickRecorderComponent* Unregistered = AddRecorder(Actor, TEXT("Unregistered"), TG_PrePhysics);
	UTickRecorderComponent* StartsOff = NewObject<UTickRecorderComponent>(Actor, FName(TEXT("StartsOff")));
	StartsOff->PrimaryComponentTick.bStartWithTickEnabled = false;
	StartsOff->RegisterComponent();
	UTickRecorderComponent* Never = NewObject<UTickRecorderComponent>(Actor, FName(TEXT("Never")));
	Never->PrimaryComponentTick.bCanEverTick = false;
	Never->RegisterComponent();
	Disabled->SetComponentTickEnabled(false);
	Unregistered->UnregisterComponent();
	EXPECT_FALSE(Never->PrimaryComponentTick.IsTickFunctionRegistered());

	World->Tick(LEVELTICK_All, 0.1f);
	EXPECT_EQ(TickNames(), (TArray<FString>{TEXT("Enabled")}));

	StartsOff->SetComponentTickEnabled(true);
	Disabled->SetComponentTickEnabled(true);
	// After re-enabling, the expected order matches registration order, not the order in which the
	// ticks were re-enabled.
	UTickRecorderComponent::GetTicks().Reset();
	World->Tick(LEVELTICK_All, 0.1f);
	EXPECT_EQ(TickNames(), (TArray<FString>{TEXT("Enabled"), TEXT("Disabled"), TEXT("StartsOff")}));
	(void)Enabled;
}

TEST_F(TickTest, TheTickTypeDecidesWhatTicks)
{
	// An editor world, so LEVELTICK_ViewportsOnly is expected to run only the component with
	// bTickInEditor.
	UWorld* World = MakeWorld(EWorldType::Editor);
	FActorSpawnParameters Parameters;
	Parameters.bDeferConstruction = true;
	AActor* Actor = World->SpawnActor<AActor>(Parameters);
	UTickRecorderComponent* InEditor = AddRecorder(Actor, TEXT("InEditor"), TG_PrePhysics);
	InEditor->bTickInEditor = true;
	UTickRecorderComponent* GameOnly = AddRecorder(Actor, TEXT("GameOnly"), TG_PrePhysics);
	UTickRecorderComponent* WhenPaused = AddRecorder(Actor, TEXT("WhenPaused"), TG_PrePhysics);
	WhenPaused->PrimaryComponentTick.bTickEvenWhenPaused = true;
	(void)GameOnly;

	struct FCase
	{
		ELevelTick TickType;
		const char* Name;
		TArray<FString> Expected;
	};
	// A TimeOnly tick advances time without running any tick function, so its case expects no
	// names.
	const FCase Cases[] = {
		{LEVELTICK_All, "all", {TEXT("InEditor"), TEXT("GameOnly"), TEXT("WhenPaused")}},
		{LEVELTICK_ViewportsOnly, "editor viewports", {TEXT("InEditor")}},
		{LEVELTICK_PauseTick, "paused", {TEXT("WhenPaused")}},
		{LEVELTICK_TimeOnly, "time only", {}},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		// Reset on each pass, so every case is checked on its own.
		UTickRecorderComponent::GetTicks().Reset();
		World->Tick(Case.TickType, 0.1f);
		EXPECT_EQ(TickNames(), Case.Expected);
	}
}

TEST_F(TickTest, AnActorTicksBeforeItsComponentsOfTheSameGroup)
{
	UWorld* World = MakeWorld();
	ATickingTestActor* Actor = World->SpawnActor<ATickingTestActor>();
	AddRecorder(Actor, TEXT("Component"), TG_PrePhysics);
	World->Tick(LEVELTICK_All, 0.1f);
	// The actor's tick records its object name, which is why the expected list uses
	// Actor->GetName().
	EXPECT_EQ(TickNames(), (TArray<FString>{Actor->GetName(), TEXT("Component")}));

	UTickRecorderComponent::GetTicks().Reset();
	Actor->Destroy();
	World->Tick(LEVELTICK_All, 0.1f);
	EXPECT_TRUE(TickNames().IsEmpty()) << "a destroyed actor and its components tick no more";
}

TEST_F(TickTest, TheWorldTickEndsWithTheRenderUpdatesOfThatFrame)
{
	UWorld* World = MakeWorld();
	ATestActor* Actor = SpawnTestActor(World);
	Actor->SetActorLocation(FVector(0, 0, 10));
	// The expected count of 2 covers the proxy made at spawn plus the one rebuilt when the dirty
	// render state is handled during the tick.
	Actor->Primitive->MarkRenderStateDirty();
	World->Tick(LEVELTICK_All, 0.1f);
	EXPECT_FALSE(Actor->Primitive->IsRenderStateDirty());
	EXPECT_EQ(Actor->Primitive->NumProxiesCreated, 2);
	// The rebuilt proxy carries the new location, so its local-to-world is a pure translation of
	// 10 along Z.
	EXPECT_TRUE(MatricesNear(Actor->Primitive->SceneProxy->GetLocalToWorld(), FTranslationMatrix(FVector(0, 0, 10))));
}
