// The process-wide object-property-changed event: what an edit broadcasts, and removal of a binding.

#include "CoreUObject.h"
#include "ReflectionTestTypes.h"
#include "UObject/UnrealType.h"

#include <gtest/gtest.h>

TEST(ObjectPropertyChanged, AnEditBroadcastsTheObjectAndItsProperty)
{
	UReflectionTestObject* Object = NewObject<UReflectionTestObject>(GetTransientPackage());
	FProperty* Scale = UReflectionTestObject::StaticClass()->FindPropertyByName(TEXT("Scale"));
	ASSERT_NE(Scale, nullptr);
	TArray<TPair<UObject*, FProperty*>> Seen;
	// The lambda captures Seen by reference, so it must be removed while Seen is still alive,
	// which the Remove below ensures.
	const FDelegateHandle Handle = FCoreUObjectDelegates::OnObjectPropertyChanged.AddLambda(
		[&Seen](UObject* Changed, FPropertyChangedEvent& Event) { Seen.Add(TPair<UObject*, FProperty*>(Changed, Event.Property)); });

	FPropertyChangedEvent Event(Scale);
	Object->PostEditChangeProperty(Event);
	// The no-argument PostEditChange is expected to broadcast the same object with a null
	// property.
	Object->PostEditChange();
	ASSERT_EQ(Seen.Num(), 2);
	EXPECT_EQ(Seen[0].Key, Object);
	EXPECT_EQ(Seen[0].Value, Scale);
	EXPECT_EQ(Seen[1].Key, Object);
	EXPECT_EQ(Seen[1].Value, nullptr);

	EXPECT_TRUE(FCoreUObjectDelegates::OnObjectPropertyChanged.Remove(Handle));
	// Once Remove has returned true, further edits must not reach the lambda, so Seen stays at two
	// entries.
	Object->PostEditChange();
	EXPECT_EQ(Seen.Num(), 2);
	Object->MarkAsGarbage();
}
