/*
 * Checks how scene components compose, store and keep their transforms when they are attached,
 * detached or snapped, and that a primitive's render proxy sees the sign of its local-to-world
 * determinant. Most tests loop over ParentCases, build a fresh actor for each case with MakePair,
 * and compare full matrices with MatricesNear under one shared Tolerance. Describe turns a matrix
 * into text for the failure message. Refused attachments are checked through captured warning
 * logs. Actor-to-actor attachment is checked through the actors' root components.
 */
#include "EngineTestFixture.h"
#include "Tests/LogCapture.h"

namespace
{
	using SceneComponentTransformTest = FEngineWorldTest;

	// One tolerance shared by every near-equality check in this file, for matrices, transforms and
	// vectors alike.
	constexpr double Tolerance = 1e-6;

	// Builds a rotation from an axis and an angle in degrees. The axis is normalised first, so (1,
	// 1, 0) becomes about (0.7071, 0.7071, 0), and the angle is converted to radians (20 degrees
	// is about 0.349).
	FQuat AxisAngle(const FVector& Axis, double Degrees)
	{
		return FQuat(Axis.GetSafeNormal(), FMath::DegreesToRadians(Degrees));
	}

	// A named parent world transform. bMirrors is true when the scale has an odd number of
	// negative components, which is when the parent's matrix has a negative determinant.
	struct FParentCase
	{
		const char* Name;
		FTransform Transform;
		bool bMirrors;
	};

	/** Parents of every kind the attachment maths must handle, mirrored ones included. */
	TArray<FParentCase> ParentCases()
	{
		// Two negative components cancel out: "mirrored twice" uses (-1, -1, 1), whose sign
		// product is +1, so it is listed as not mirrored.
		return {
			{"rotated and moved", FTransform(AxisAngle(FVector(0, 0, 1), 30), FVector(10, 0, 0)), false},
			{"uniformly scaled", FTransform(AxisAngle(FVector(1, 0, 0), 90), FVector(0, 5, 0), FVector(2, 2, 2)), false},
			{"mirrored in X", FTransform(AxisAngle(FVector(0, 0, 1), 45), FVector(1, 2, 3), FVector(-1, 1, 1)), true},
			{"mirrored and scaled", FTransform(AxisAngle(FVector(0, 1, 0), 60), FVector(-4, 0, 7), FVector(-2, 2, 2)), true},
			{"mirrored twice", FTransform(AxisAngle(FVector(1, 1, 0), 25), FVector(0, 0, 1), FVector(-1, -1, 1)), false},
		};
	}

	/** Two components of one actor: Parent is the root, Child is registered but not attached. */
	struct FPair
	{
		ATestActor* Actor;
		USceneComponent* Parent;
		UTestPrimitiveComponent* Child;
	};

	// Spawns the actor at ParentWorld and detaches Primitive, so each test attaches the child
	// itself with the rule under test.
	FPair MakePair(UWorld* World, const FTransform& ParentWorld)
	{
		ATestActor* Actor = World->SpawnActor<ATestActor>(ATestActor::StaticClass(), ParentWorld);
		// Detaching with KeepRelativeTransform makes the child's relative transform act as its
		// world transform (DetachingKeepsTheWorldOrTheRelativeTransform relies on the same thing).
		Actor->Primitive->DetachFromComponent(FDetachmentTransformRules::KeepRelativeTransform);
		return FPair{Actor, Actor->Root, Actor->Primitive};
	}

	// Writes all sixteen entries row by row. std::to_string prints six decimals, which is enough
	// to see differences at Tolerance.
	std::string Describe(const FMatrix& M)
	{
		std::string Text;
		for (int32 Row = 0; Row < 4; ++Row)
		{
			Text += "[" + std::to_string(M.M[Row][0]) + " " + std::to_string(M.M[Row][1]) + " " + std::to_string(M.M[Row][2]) + " " + std::to_string(M.M[Row][3]) + "]";
		}
		return Text;
	}
}

TEST_F(SceneComponentTransformTest, KeepRelativePlacesTheChildByItsRelativeTransformUnderTheParent)
{
	UWorld* World = MakeWorld();
	const FTransform Relative(AxisAngle(FVector(1, 1, 0), 20), FVector(1, 2, 3), FVector(0.5, 0.5, 0.5));
	for (const FParentCase& Case : ParentCases())
	{
		SCOPED_TRACE(Case.Name);
		FPair Pair = MakePair(World, Case.Transform);
		Pair.Child->SetRelativeTransform(Relative);
		ASSERT_TRUE(Pair.Child->AttachToComponent(Pair.Parent, FAttachmentTransformRules::KeepRelativeTransform));
		// The relative matrix comes first in the product, so the child is scaled and rotated by
		// Relative before the parent's transform is applied. For example, Relative's 0.5 scale
		// under the uniformly scaled parent's 2 gives a world scale of 1.
		const FMatrix Expected = Relative.ToMatrixWithScale() * Case.Transform.ToMatrixWithScale();
		const FMatrix Actual = Pair.Child->GetComponentTransform().ToMatrixWithScale();
		EXPECT_TRUE(MatricesNear(Actual, Expected, Tolerance)) << Describe(Actual) << " vs " << Describe(Expected);
		EXPECT_TRUE(Pair.Child->GetRelativeTransform().Equals(Relative, Tolerance));
		// Relative's scale is positive, so the sign of the determinant comes only from the parent.
		EXPECT_EQ(Actual.Determinant() < 0, Case.bMirrors);
	}
}

TEST_F(SceneComponentTransformTest, KeepWorldKeepsTheChildWhereItWasInTheWorld)
{
	UWorld* World = MakeWorld();
	const FTransform ChildWorld(AxisAngle(FVector(0, 1, 1), 70), FVector(-3, 8, 1), FVector(1.5, 1.5, 1.5));
	for (const FParentCase& Case : ParentCases())
	{
		SCOPED_TRACE(Case.Name);
		FPair Pair = MakePair(World, Case.Transform);
		// While the child is detached, its world transform is also its relative transform. Only
		// the attach rule decides what happens to it next.
		Pair.Child->SetWorldTransform(ChildWorld);
		ASSERT_TRUE(Pair.Child->AttachToComponent(Pair.Parent, FAttachmentTransformRules::KeepWorldTransform));
		const FMatrix Actual = Pair.Child->GetComponentTransform().ToMatrixWithScale();
		EXPECT_TRUE(MatricesNear(Actual, ChildWorld.ToMatrixWithScale(), Tolerance)) << Describe(Actual);
		// The relative transform it stores puts it back in the same place under the parent.
		const FMatrix Recomposed = Pair.Child->GetRelativeTransform().ToMatrixWithScale() * Case.Transform.ToMatrixWithScale();
		// Recomposing the stored relative transform with the parent's matrix has to give back the
		// original world transform, mirrored parents included.
		EXPECT_TRUE(MatricesNear(Recomposed, ChildWorld.ToMatrixWithScale(), Tolerance)) << Describe(Recomposed);

		// Moving the parent then carries the child along.
		const FTransform MovedParent(Case.Transform.GetRotation(), Case.Transform.GetTranslation() + FVector(0, 0, 100), Case.Transform.GetScale3D());
		// Moving the actor moves its root, Parent. The child's stored relative transform must stay
		// the same and its world transform must follow.
		Pair.Actor->SetActorTransform(MovedParent);
		const FMatrix Carried = Pair.Child->GetRelativeTransform().ToMatrixWithScale() * MovedParent.ToMatrixWithScale();
		EXPECT_TRUE(MatricesNear(Pair.Child->GetComponentTransform().ToMatrixWithScale(), Carried, Tolerance));
	}
}

TEST_F(SceneComponentTransformTest, SnappingTakesTheParentsPlace)
{
	UWorld* World = MakeWorld();
	const FTransform ChildWorld(AxisAngle(FVector(1, 0, 0), 10), FVector(5, 5, 5), FVector(3, 3, 3));
	for (const FParentCase& Case : ParentCases())
	{
		SCOPED_TRACE(Case.Name);
		FPair Pair = MakePair(World, Case.Transform);
		Pair.Child->SetWorldTransform(ChildWorld);
		// Snapping with scale resets the relative transform to identity, so the child takes on the
		// parent's full world matrix, including any mirror.
		ASSERT_TRUE(Pair.Child->AttachToComponent(Pair.Parent, FAttachmentTransformRules::SnapToTargetIncludingScale));
		EXPECT_TRUE(MatricesNear(Pair.Child->GetComponentTransform().ToMatrixWithScale(), Case.Transform.ToMatrixWithScale(), Tolerance));
		EXPECT_TRUE(Pair.Child->GetRelativeTransform().Equals(FTransform::Identity, Tolerance));
		// The variant that leaves scale alone is checked only for parents whose determinant is
		// positive.
		if (!Case.bMirrors)
		{
			// Without scale: at the parent's place and rotation, at the child's own world scale.
			FPair Other = MakePair(World, Case.Transform);
			Other.Child->SetWorldTransform(ChildWorld);
			ASSERT_TRUE(Other.Child->AttachToComponent(Other.Parent, FAttachmentTransformRules::SnapToTargetNotIncludingScale));
			EXPECT_TRUE(Other.Child->GetComponentLocation().Equals(Case.Transform.GetLocation(), Tolerance));
			EXPECT_TRUE(Other.Child->GetComponentQuat().Equals(Case.Transform.GetRotation(), Tolerance));
			EXPECT_TRUE(Other.Child->GetComponentScale().Equals(ChildWorld.GetScale3D(), Tolerance));
		}
	}
}

TEST_F(SceneComponentTransformTest, TheProxySeesTheSignOfTheDeterminant)
{
	UWorld* World = MakeWorld();
	struct FCase
	{
		const char* Name;
		FVector ParentScale;
		FVector ChildScale;
		bool bNegative;
	};
	// bNegative is the sign of the product of the parent's and child's scale components. "both
	// mirrored" has one negative on each side, so two in all and a positive determinant. "three
	// mirrors" has three negatives and a negative determinant.
	const FCase Cases[] = {
		{"plain", FVector(1, 1, 1), FVector(1, 1, 1), false},
		{"mirrored parent", FVector(-1, 1, 1), FVector(1, 1, 1), true},
		{"mirrored child", FVector(1, 1, 1), FVector(1, -2, 1), true},
		{"both mirrored", FVector(1, 1, -3), FVector(-1, 1, 1), false},
		{"three mirrors", FVector(-1, -1, -1), FVector(1, 1, 1), true},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		// The 15-degree yaw cannot change the sign, since a rotation has determinant 1.
		ATestActor* Actor = World->SpawnActor<ATestActor>(ATestActor::StaticClass(), FTransform(AxisAngle(FVector(0, 0, 1), 15), FVector::ZeroVector, Case.ParentScale));
		Actor->Primitive->SetRelativeScale3D(Case.ChildScale);
		// Sends the pending end-of-frame updates, so the proxy is read after the scale change made
		// just before it.
		World->SendAllEndOfFrameUpdates();
		const FPrimitiveSceneProxy* Proxy = Actor->Primitive->SceneProxy;
		ASSERT_NE(Proxy, nullptr);
		EXPECT_EQ(Proxy->IsLocalToWorldDeterminantNegative(), Case.bNegative);
		EXPECT_EQ(Proxy->GetLocalToWorld().Determinant() < 0, Case.bNegative);
		// The proxy's matrix must also match the component's render matrix, not only its sign.
		EXPECT_TRUE(MatricesNear(Proxy->GetLocalToWorld(), Actor->Primitive->GetRenderMatrix(), Tolerance));
	}
}

TEST_F(SceneComponentTransformTest, DetachingKeepsTheWorldOrTheRelativeTransform)
{
	UWorld* World = MakeWorld();
	// Worked check: the relative offset (1, 0, 0) is rotated 90 degrees about Z to (0, 1, 0),
	// scaled by 2 to (0, 2, 0), and moved by (10, 0, 0), giving the (10, 2, 0) asserted below.
	const FTransform ParentWorld(AxisAngle(FVector(0, 0, 1), 90), FVector(10, 0, 0), FVector(2, 2, 2));
	const FTransform Relative(FQuat::Identity, FVector(1, 0, 0));

	FPair KeepWorld = MakePair(World, ParentWorld);
	KeepWorld.Child->SetRelativeTransform(Relative);
	KeepWorld.Child->AttachToComponent(KeepWorld.Parent, FAttachmentTransformRules::KeepRelativeTransform);
	const FTransform WorldBefore = KeepWorld.Child->GetComponentTransform();
	KeepWorld.Child->DetachFromComponent(FDetachmentTransformRules::KeepWorldTransform);
	EXPECT_EQ(KeepWorld.Child->GetAttachParent(), nullptr);
	EXPECT_FALSE(KeepWorld.Parent->GetAttachChildren().Contains(KeepWorld.Child));
	EXPECT_TRUE(KeepWorld.Child->GetComponentTransform().Equals(WorldBefore, Tolerance));
	EXPECT_TRUE(WorldBefore.GetLocation().Equals(FVector(10, 2, 0), Tolerance));

	FPair KeepRelative = MakePair(World, ParentWorld);
	KeepRelative.Child->SetRelativeTransform(Relative);
	KeepRelative.Child->AttachToComponent(KeepRelative.Parent, FAttachmentTransformRules::KeepRelativeTransform);
	KeepRelative.Child->DetachFromComponent(FDetachmentTransformRules::KeepRelativeTransform);
	// With KeepRelativeTransform, the old relative transform becomes the world transform: the
	// child ends at (1, 0, 0), not (10, 2, 0).
	EXPECT_TRUE(KeepRelative.Child->GetComponentTransform().Equals(Relative, Tolerance));
}

TEST_F(SceneComponentTransformTest, AttachmentsThatCannotBeAreRefused)
{
	UWorld* World = MakeWorld();
	ATestActor* Actor = SpawnTestActor(World);
	USceneComponent* Grandchild = NewObject<USceneComponent>(Actor, FName(TEXT("Grandchild")));
	Grandchild->RegisterComponent();
	// SpawnTestActor leaves Primitive under Root, so the chain is Root, then Primitive, then
	// Grandchild. Attaching Root to Grandchild would therefore close a loop.
	ASSERT_TRUE(Grandchild->AttachToComponent(Actor->Primitive, FAttachmentTransformRules::KeepRelativeTransform));
	USceneComponent* StaticComponent = NewObject<USceneComponent>(Actor, FName(TEXT("Static")));
	// Mobility is set before registration. The static case below then tries to go under Root.
	StaticComponent->SetMobility(EComponentMobility::Static);
	StaticComponent->RegisterComponent();

	struct FCase
	{
		const char* Name;
		USceneComponent* Child;
		USceneComponent* Parent;
		const TCHAR* Message;
	};
	// Each case must fail, log a warning containing Message, and leave the child's existing parent
	// (possibly null) untouched.
	const FCase Cases[] = {
		{"nothing", Actor->Primitive, nullptr, TEXT("cannot be attached to nothing")},
		{"itself", Actor->Primitive, Actor->Primitive, TEXT("cannot be attached to itself")},
		{"its own descendant", Actor->Root, Grandchild, TEXT("would make a cycle")},
		{"a static component under a movable one", StaticComponent, Actor->Root, TEXT("is static")},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		USceneComponent* ParentBefore = Case.Child->GetAttachParent();
		FLogCapture Log;
		EXPECT_FALSE(Case.Child->AttachToComponent(Case.Parent, FAttachmentTransformRules::KeepWorldTransform));
		// If the message is missing, every captured warning is printed so the actual text can be
		// seen.
		EXPECT_TRUE(Log.Contains(ELogVerbosity::Warning, Case.Message)) << ToUTF8(Log.Messages(ELogVerbosity::Warning));
		EXPECT_EQ(Case.Child->GetAttachParent(), ParentBefore);
	}
	EXPECT_TRUE(Grandchild->IsAttachedTo(Actor->Root));
	// After all the refusals, the recursive child list of Root must still be exactly Primitive and
	// then Grandchild.
	TArray<USceneComponent*> Descendants;
	Actor->Root->GetChildrenComponents(true, Descendants);
	EXPECT_EQ(Descendants, (TArray<USceneComponent*>{Actor->Primitive, Grandchild}));
}

TEST_F(SceneComponentTransformTest, ActorsAttachThroughTheirRootComponents)
{
	UWorld* World = MakeWorld();
	ATestActor* Parent = World->SpawnActor<ATestActor>(ATestActor::StaticClass(), FTransform(FVector(100, 0, 0)));
	ATestActor* Child = World->SpawnActor<ATestActor>(ATestActor::StaticClass(), FTransform(FVector(0, 50, 0)));
	ASSERT_TRUE(Child->AttachToActor(Parent, FAttachmentTransformRules::KeepWorldTransform));
	EXPECT_EQ(Child->GetAttachParentActor(), Parent);
	TArray<AActor*> Attached;
	Parent->GetAttachedActors(Attached);
	EXPECT_EQ(Attached, (TArray<AActor*>{Child}));
	EXPECT_TRUE(Child->GetActorLocation().Equals(FVector(0, 50, 0), Tolerance));
	// Neither actor is rotated or scaled, so the relative location is a plain difference: (0, 50,
	// 0) minus (100, 0, 0) gives (-100, 50, 0).
	EXPECT_TRUE(Child->Root->GetRelativeLocation().Equals(FVector(-100, 50, 0), Tolerance));
	// A root component's transform relative to its own actor is identity.
	EXPECT_TRUE(Child->Root->GetSocketTransform(NAME_None, RTS_Actor).Equals(FTransform::Identity, Tolerance));
	EXPECT_TRUE(Child->Primitive->GetSocketTransform(NAME_None, RTS_World).Equals(Child->Primitive->GetComponentTransform(), Tolerance));

	Parent->SetActorLocation(FVector(200, 0, 0));
	// The parent moves by +100 in X, and the child's location moves the same amount, from (0, 50,
	// 0) to (100, 50, 0).
	EXPECT_TRUE(Child->GetActorLocation().Equals(FVector(100, 50, 0), Tolerance));

	EXPECT_TRUE(Parent->Destroy());
	// After the parent is destroyed, the child has no parent actor and stays at its last world
	// location.
	EXPECT_EQ(Child->GetAttachParentActor(), nullptr) << "a destroyed parent lets its children go where they are";
	EXPECT_TRUE(Child->GetActorLocation().Equals(FVector(100, 50, 0), Tolerance));
}
