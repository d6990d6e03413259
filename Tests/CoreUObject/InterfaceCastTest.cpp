/*
 * Checks Cast to the native interface IInterfaceTestNamed on an object whose class declares it,
 * one that inherits it and one that has neither. It also checks the class flags of the interface's
 * UClass. A successful cast must reach the object's own GetTestName.
 */
#include "CoreUObject.h"
#include "InterfaceTestTypes.h"
#include "Templates/Casts.h"

#include <gtest/gtest.h>

TEST(InterfaceCast, FindsTheInterfaceThroughTheClassOrSaysItIsNotThere)
{
	const struct
	{
		const char* Name;
		UClass* Class;
		const TCHAR* ExpectedName;
	} Cases[] = {
		{"declares it", UInterfaceTestImplementer::StaticClass(), TEXT("Implementer")},
		{"inherits it", UInterfaceTestDerived::StaticClass(), TEXT("Derived")},
		{"implements nothing", UInterfaceTestPlain::StaticClass(), nullptr},
	};
	for (const auto& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		// Passing the class makes NewObject create an object of that exact class, typed as
		// UObject.
		UObject* Object = NewObject<UObject>(GetTransientPackage(), Case.Class);
		IInterfaceTestNamed* Named = Cast<IInterfaceTestNamed>(Object);
		EXPECT_EQ(Case.Class->ImplementsInterface(UInterfaceTestNamed::StaticClass()), Case.ExpectedName != nullptr);
		if (Case.ExpectedName == nullptr)
		{
			EXPECT_EQ(Named, nullptr);
			continue;
		}
		ASSERT_NE(Named, nullptr);
		// The pointer is the object's own interface part, so calls through it reach the object.
		EXPECT_EQ(Named, static_cast<IInterfaceTestNamed*>(static_cast<UInterfaceTestImplementer*>(Object)));
		EXPECT_EQ(Named->GetTestName(), FString(Case.ExpectedName));
	}
	// Casting a null object gives null rather than failing.
	EXPECT_EQ(Cast<IInterfaceTestNamed>(static_cast<UObject*>(nullptr)), nullptr);
}

TEST(InterfaceCast, AnInterfaceClassIsAnAbstractInterfaceUnderUInterface)
{
	UClass* Class = UInterfaceTestNamed::StaticClass();
	EXPECT_EQ(Class->GetSuperClass(), UInterface::StaticClass());
	// Both flags are required, not just one of them.
	EXPECT_TRUE(Class->HasAllClassFlags(CLASS_Interface | CLASS_Abstract));
	EXPECT_FALSE(UInterfaceTestImplementer::StaticClass()->HasAnyClassFlags(CLASS_Interface));
}
