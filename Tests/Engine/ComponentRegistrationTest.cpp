/*
 * Checks the order and rules of component registration on actors. It covers the creation order
 * GetComponents keeps, root-first registration with child-first unregistration, the refusal of
 * duplicate or worldless registration, the lifecycle steps of register and reregister, and cleanup
 * when an instance component is destroyed. Order is read from FTestLifecycleLog, which the fixture
 * clears in SetUp. ComponentsWith filters that log by event name and keeps log order, so each
 * expected id list states a sequence, not a set.
 */
#include "EngineTestFixture.h"
#include "Tests/LogCapture.h"

namespace
{
	using ComponentRegistrationTest = FEngineWorldTest;

	/** The components whose OnRegister (or OnUnregister) ran, in order. */
	TArray<uint32> ComponentsWith(const TCHAR* EventName)
	{
		TArray<uint32> Ids;
		for (const FTestLifecycleEvent& Event : FTestLifecycleLog::GetEvents())
		{
			// An exact name match; a component gets one entry per matching event, so a component
			// logged twice appears twice.
			if (Event.Name == EventName)
			{
				Ids.Add(Event.ComponentId);
			}
		}
		return Ids;
	}
}

TEST_F(ComponentRegistrationTest, ComponentsAreKeptInTheOrderTheyWereMade)
{
	UWorld* World = MakeWorld();
	ATestActor* Actor = SpawnTestActor(World);
	TArray<UActorComponent*> Components;
	Actor->GetComponents(Components);
	// The untyped query returns all three components in construction order.
	EXPECT_EQ(Components, (TArray<UActorComponent*>{Actor->Root, Actor->Primitive, Actor->Recorder}));
	TArray<USceneComponent*> SceneComponents;
	// The typed query keeps only scene components, dropping the tick recorder.
	Actor->GetComponents(SceneComponents);
	EXPECT_EQ(SceneComponents, (TArray<USceneComponent*>{Actor->Root, Actor->Primitive}));
	EXPECT_EQ(Actor->FindComponentByClass<UTestPrimitiveComponent>(), Actor->Primitive);
	EXPECT_EQ(Actor->GetRootComponent(), Actor->Root);
	for (UActorComponent* Component : Components)
	{
		EXPECT_EQ(Component->GetOwner(), Actor);
		EXPECT_EQ(Component->GetWorld(), World);
		EXPECT_TRUE(Component->IsRegistered());
		// Components made in the actor's constructor count as Native.
		EXPECT_EQ(Component->CreationMethod, EComponentCreationMethod::Native);
	}
	EXPECT_EQ(Actor->Primitive->GetAttachParent(), Actor->Root) << "SetupAttachment takes effect at registration";
	EXPECT_TRUE(Actor->Root->GetAttachChildren().Contains(Actor->Primitive));
}

TEST_F(ComponentRegistrationTest, ParentsRegisterBeforeTheirChildrenAndUnregisterAfterThem)
{
	UWorld* World = MakeWorld();
	FActorSpawnParameters Parameters;
	// Deferred construction lets components be created and attached before FinishSpawning
	// registers them.
	Parameters.bDeferConstruction = true;
	AActor* Actor = World->SpawnActor<AActor>(Parameters);
	ASSERT_NE(Actor, nullptr);
	// Made in the order grandchild, child, root: registration must still go root, child, grandchild.
	UTestPrimitiveComponent* Grandchild = NewObject<UTestPrimitiveComponent>(Actor, FName(TEXT("Grandchild")));
	UTestPrimitiveComponent* Child = NewObject<UTestPrimitiveComponent>(Actor, FName(TEXT("Child")));
	UTestPrimitiveComponent* Root = NewObject<UTestPrimitiveComponent>(Actor, FName(TEXT("Root")));
	// SetupAttachment only records the parent; the attachment is applied when FinishSpawning
	// registers the components.
	Grandchild->SetupAttachment(Child);
	Child->SetupAttachment(Root);
	Actor->SetRootComponent(Root);
	Actor->FinishSpawning(FTransform::Identity);

	// The expected order is Root, Child, Grandchild, the reverse of the creation order.
	const TArray<uint32> Expected = {Root->ComponentId.PrimIDValue, Child->ComponentId.PrimIDValue, Grandchild->ComponentId.PrimIDValue};
	EXPECT_EQ(ComponentsWith(TEXT("OnRegister")), Expected);
	EXPECT_EQ(Grandchild->GetAttachParent(), Child);

	// Unregistration walks the attachment tree in the opposite direction.
	Actor->UnregisterAllComponents();
	EXPECT_EQ(ComponentsWith(TEXT("OnUnregister")),
		(TArray<uint32>{Grandchild->ComponentId.PrimIDValue, Child->ComponentId.PrimIDValue, Root->ComponentId.PrimIDValue}))
		<< "children leave before their parents";
}

TEST_F(ComponentRegistrationTest, RegistrationRefusesASecondRegistrationAndAComponentWithoutAWorld)
{
	UWorld* World = MakeWorld();
	ATestActor* Actor = SpawnTestActor(World);
	{
		FLogCapture Log;
		// Registering again only warns and leaves the state as it was, as the proxy count still
		// being 1 shows.
		Actor->Primitive->RegisterComponentWithWorld(World);
		EXPECT_TRUE(Log.Contains(ELogVerbosity::Warning, TEXT("is already registered")));
	}
	EXPECT_EQ(Actor->Primitive->NumProxiesCreated, 1);

	// It has no outer actor, so there is no world to register with.
	UTestPrimitiveComponent* Free = NewObject<UTestPrimitiveComponent>();
	FLogCapture Log;
	Free->RegisterComponent();
	EXPECT_TRUE(Log.Contains(ELogVerbosity::Warning, TEXT("has no owner in a world")));
	// The refusal leaves the component unregistered and without a proxy.
	EXPECT_FALSE(Free->IsRegistered());
	EXPECT_EQ(Free->SceneProxy, nullptr);
}

TEST_F(ComponentRegistrationTest, RegistrationRunsOnRegisterThenTheRenderStateAndUnregistrationTheReverse)
{
	UWorld* World = MakeWorld();
	ATestActor* Actor = SpawnTestActor(World);
	UTestPrimitiveComponent* Primitive = Actor->Primitive;
	// Unregistering tears down the render state but keeps the owner, so GetWorld still answers.
	Primitive->UnregisterComponent();
	EXPECT_FALSE(Primitive->IsRegistered());
	EXPECT_FALSE(Primitive->IsRenderStateCreated());
	EXPECT_EQ(Primitive->GetWorld(), World) << "an unregistered component still knows its owner's world";
	// Clearing the log here keeps only the events of the next registration.
	FTestLifecycleLog::Reset();

	Primitive->RegisterComponent();
	EXPECT_TRUE(Primitive->IsRenderStateCreated());
	// Registration runs OnRegister, then creates and constructs the proxy, sends the initial
	// transform, and finally creates the render-thread resources.
	EXPECT_EQ(FTestLifecycleLog::GetNames(Primitive->ComponentId.PrimIDValue),
		(TArray<FString>{TEXT("OnRegister"), TEXT("CreateSceneProxy"), TEXT("ProxyConstructed"), TEXT("TransformChanged"),
			TEXT("CreateRenderThreadResources")}));

	FTestLifecycleLog::Reset();
	// Reregistering first runs the teardown in reverse (resources, proxy, OnUnregister), then
	// registers again in the same order as above.
	Primitive->ReregisterComponent();
	EXPECT_EQ(FTestLifecycleLog::GetNames(Primitive->ComponentId.PrimIDValue),
		(TArray<FString>{TEXT("DestroyRenderThreadResources"), TEXT("ProxyDeleted"), TEXT("OnUnregister"), TEXT("OnRegister"), TEXT("CreateSceneProxy"),
			TEXT("ProxyConstructed"), TEXT("TransformChanged"), TEXT("CreateRenderThreadResources")}));
}

TEST_F(ComponentRegistrationTest, InstanceComponentsAreRecordedAndDestroyedComponentsLeaveTheirOwner)
{
	UWorld* World = MakeWorld();
	ATestActor* Actor = SpawnTestActor(World);
	UTestPrimitiveComponent* Added = NewObject<UTestPrimitiveComponent>(Actor, FName(TEXT("Added")));
	// Listing it as an instance component gives it the Instance creation method; it is then
	// attached and registered by hand.
	Actor->AddInstanceComponent(Added);
	Added->AttachToComponent(Actor->Root, FAttachmentTransformRules::KeepRelativeTransform);
	Added->RegisterComponent();
	EXPECT_EQ(Added->CreationMethod, EComponentCreationMethod::Instance);
	EXPECT_EQ(Actor->GetInstanceComponents().Num(), 1);
	// There are two proxies: the actor's own primitive and the added one.
	ASSERT_EQ(GetSceneProxies(World).Num(), 2);

	// Destroying it marks the object garbage and unregisters it. It is removed from the instance
	// list, its parent's children and the actor's components, and its proxy leaves the scene.
	Added->DestroyComponent();
	EXPECT_TRUE(Added->IsGarbage());
	EXPECT_FALSE(Added->IsRegistered());
	EXPECT_TRUE(Actor->GetInstanceComponents().IsEmpty());
	EXPECT_FALSE(Actor->Root->GetAttachChildren().Contains(Added)) << "a destroyed component leaves its parent";
	TArray<UActorComponent*> Components;
	Actor->GetComponents(Components);
	EXPECT_FALSE(Components.Contains(Added));
	EXPECT_EQ(GetSceneProxies(World).Num(), 1);
}
