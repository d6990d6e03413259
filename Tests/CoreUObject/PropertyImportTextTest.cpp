/*
 * Tests for reading text into reflected properties through ImportText_Direct. ImportMember finds a
 * member of an object by name, imports undelimited text into it, and returns whether the import
 * succeeded, the text left unread and the trimmed error output. ExportMember writes the value back
 * out, so each case compares against one canonical export. ImportTarget creates or reuses
 * /Game/Tests/Import.Target so that object-path cases have something to resolve, and the tests
 * call it before their cases run. The remaining tests build standalone properties to check integer
 * limits, delimited strings and text forms, and one loads a package that was saved to disk.
 */
#include "CoreUObject.h"
#include "HAL/FileManager.h"
#include "Misc/PackageName.h"
#include "ReflectionTestTypes.h"
#include "Tests/PathsTestControl.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace
{
	// Converts to a UTF-8 std::string so that gtest compares and prints the exact characters,
	// including quotes and non-ASCII ones.
	std::string Exact(const FString& Text)
	{
		return TCHAR_TO_UTF8(*Text);
	}

	// Rest holds whatever text the importer did not consume. It is empty when the import failed
	// (the end pointer is null) or when all the text was read.
	struct FImportResult
	{
		bool bImported = false;
		FString Rest;
		FString Errors;
	};

	/** Imports Text into the member Name of Object, undelimited, as a command-line argument is. */
	FImportResult ImportMember(UObject* Object, const TCHAR* Name, const FString& Text)
	{
		// This uses EXPECT rather than ASSERT because gtest's ASSERT cannot be used in a function
		// that returns a value. A missing member records a failure and returns a default result
		// with bImported false.
		FProperty* Property = Object->GetClass()->FindPropertyByName(FName(Name));
		EXPECT_NE(Property, nullptr) << TCHAR_TO_UTF8(Name);
		FImportResult Result;
		if (!Property)
		{
			return Result;
		}
		FStringOutputDevice Errors;
		// The call returns a pointer just past the text it consumed, or null on failure.
		// ContainerPtrToValuePtr offsets Object to the member's own storage.
		const TCHAR* End = Property->ImportText_Direct(*Text, Property->ContainerPtrToValuePtr<void>(Object), Object, PPF_None, &Errors);
		Result.bImported = End != nullptr;
		Result.Rest = End ? FString(End) : FString();
		// Trailing whitespace is trimmed so that error messages compare as exact strings.
		Result.Errors = Errors.TrimEnd();
		return Result;
	}

	FString ExportMember(UObject* Object, const TCHAR* Name)
	{
		FString Text;
		// The found property is dereferenced without a check, so callers must pass only names that
		// ImportMember has already found.
		Object->GetClass()->FindPropertyByName(FName(Name))->ExportText_InContainer(0, Text, Object, nullptr, Object, PPF_None);
		return Text;
	}

	// Tests share one process and therefore one package, so an object left by an earlier test is
	// reused. RF_Public and RF_Standalone keep it findable by path and kept across garbage
	// collection.
	UReflectionTestObject* ImportTarget()
	{
		UPackage* Package = CreatePackage(TEXT("/Game/Tests/Import"));
		if (UReflectionTestObject* Existing = FindObject<UReflectionTestObject>(Package, TEXT("Target")))
		{
			return Existing;
		}
		return NewObject<UReflectionTestObject>(Package, TEXT("Target"), RF_Public | RF_Standalone);
	}
}

// Every import must consume all of its text and then export in canonical form. For example, "0x1F"
// comes back as 31, "-1e2" as -100.000000, and a struct written as (Z=-1) fills the omitted X and
// Y with 0.
TEST(PropertyImportText, ReadsEveryKindOfValueInTheFormTheExportWrites)
{
	// The object-path cases for Entries, Strong, StrongList and Weak resolve against this object.
	ImportTarget();
	struct FCase
	{
		const TCHAR* Member;
		const TCHAR* Text;
		const TCHAR* Exported;
	};
	const FCase Cases[] = {
		{TEXT("Count"), TEXT("42"), TEXT("42")},
		{TEXT("Count"), TEXT("-7"), TEXT("-7")},
		{TEXT("Count"), TEXT("0x1F"), TEXT("31")},
		{TEXT("Count"), TEXT("+3"), TEXT("3")},
		{TEXT("Scale"), TEXT("0.5"), TEXT("0.500000")},
		{TEXT("Scale"), TEXT("-1e2"), TEXT("-100.000000")},
		{TEXT("Scale"), TEXT(".25"), TEXT("0.250000")},
		{TEXT("Precise"), TEXT("3"), TEXT("3.000000")},
		{TEXT("bEnabled"), TEXT("False"), TEXT("False")},
		{TEXT("bEnabled"), TEXT("yes"), TEXT("True")},
		{TEXT("bEnabled"), TEXT("0"), TEXT("False")},
		{TEXT("Label"), TEXT("any text, with (punctuation) and \"quotes\""), TEXT("any text, with (punctuation) and \"quotes\"")},
		{TEXT("Label"), TEXT(""), TEXT("")},
		{TEXT("Tag"), TEXT("Skin_SG"), TEXT("Skin_SG")},
		{TEXT("Numbers"), TEXT("(1, 2,3)"), TEXT("(1,2,3)")},
		{TEXT("Numbers"), TEXT("()"), TEXT("()")},
		{TEXT("Names"), TEXT("(\"a,b\", plain ,\"say \\\"hi\\\"\")"), TEXT("(\"a,b\",\"plain\",\"say \\\"hi\\\"\")")},
		{TEXT("Points"), TEXT("((X=1,Y=2,Z=3),(Z=-1))"), TEXT("((X=1.000000,Y=2.000000,Z=3.000000),(X=0.000000,Y=0.000000,Z=-1.000000))")},
		{TEXT("Box"), TEXT("(Min=(X=0,Y=0,Z=0), Max=(X=1,Y=2,Z=3), IsValid=True)"),
			TEXT("(Min=(X=0.000000,Y=0.000000,Z=0.000000),Max=(X=1.000000,Y=2.000000,Z=3.000000),IsValid=True)")},
		{TEXT("Id"), TEXT("0123456789ABCDEF0123456789ABCDEF"), TEXT("0123456789ABCDEF0123456789ABCDEF")},
		{TEXT("Entries"), TEXT("((Label=\"x\",Target=None),(Target=/Game/Tests/Import.Target))"),
			TEXT("((Label=\"x\",Target=None),(Label=\"\",Target=\"ReflectionTestObject'/Game/Tests/Import.Target'\"))")},
		{TEXT("Strong"), TEXT("/Game/Tests/Import.Target"), TEXT("ReflectionTestObject'/Game/Tests/Import.Target'")},
		{TEXT("Strong"), TEXT("Object'/Game/Tests/Import.Target'"), TEXT("ReflectionTestObject'/Game/Tests/Import.Target'")},
		{TEXT("Strong"), TEXT("None"), TEXT("None")},
		{TEXT("StrongList"), TEXT("(\"ReflectionTestObject'/Game/Tests/Import.Target'\",None)"), TEXT("(\"ReflectionTestObject'/Game/Tests/Import.Target'\",None)")},
		{TEXT("Weak"), TEXT("/Game/Tests/Import.Target"), TEXT("ReflectionTestObject'/Game/Tests/Import.Target'")},
		{TEXT("Soft"), TEXT("/Game/Tests/NotLoaded.Thing"), TEXT("/Game/Tests/NotLoaded.Thing")},
		{TEXT("Soft"), TEXT("None"), TEXT("None")},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Exact(FString(Case.Member) + TEXT(" <- ") + Case.Text));
		// A fresh object per case keeps one case's value out of the next case's export.
		UReflectionTestObject* Object = NewObject<UReflectionTestObject>();
		const FImportResult Result = ImportMember(Object, Case.Member, Case.Text);
		ASSERT_TRUE(Result.bImported) << Exact(Result.Errors);
		// An undelimited import has no terminator to stop at, so any unread text means the value
		// was only partly understood.
		EXPECT_TRUE(Result.Rest.IsEmpty()) << Exact(Result.Rest);
		EXPECT_EQ(Exact(ExportMember(Object, Case.Member)), Exact(Case.Exported));
	}
}

// Each case gives the start of the expected error. The Soft case ends at ": ", so whatever follows
// that is not checked.
TEST(PropertyImportText, RefusesTextThatIsNotAValueWithTheReason)
{
	ImportTarget();
	struct FCase
	{
		const TCHAR* Member;
		const TCHAR* Text;
		const TCHAR* Error;
	};
	const FCase Cases[] = {
		{TEXT("Count"), TEXT("two"), TEXT("'two' is not a whole number")},
		{TEXT("Count"), TEXT("2.5"), TEXT("'2.5' is not a whole number")},
		{TEXT("Count"), TEXT("2x"), TEXT("'2x' is not a whole number")},
		{TEXT("Count"), TEXT(""), TEXT("'' is not a whole number")},
		{TEXT("Count"), TEXT("99999999999"), TEXT("'99999999999' is out of range for int32")},
		{TEXT("Count"), TEXT("-2147483649"), TEXT("'-2147483649' is out of range for int32")},
		{TEXT("Scale"), TEXT("abc"), TEXT("'abc' is not a number")},
		{TEXT("Scale"), TEXT("1e39"), TEXT("'1e39' is out of range for float")},
		{TEXT("Scale"), TEXT("1.5f"), TEXT("'1.5f' is not a number")},
		{TEXT("Precise"), TEXT("1e400"), TEXT("'1e400' is out of range for double")},
		{TEXT("bEnabled"), TEXT("maybe"), TEXT("'maybe' is not a boolean (True or False)")},
		{TEXT("bEnabled"), TEXT("Truest"), TEXT("'Truest' is not a boolean (True or False)")},
		{TEXT("Numbers"), TEXT("1,2"), TEXT("'1,2' is not a TArray<int32>: it must be written in parentheses")},
		{TEXT("Numbers"), TEXT("(1;2)"), TEXT("'1;2' is not a whole number")},
		{TEXT("Numbers"), TEXT("(1,2"), TEXT("TArray<int32>: missing ')'")},
		{TEXT("Numbers"), TEXT("(1 2)"), TEXT("TArray<int32>: expected ',' or ')' at '2)'")},
		{TEXT("Names"), TEXT("(\"open)"), TEXT("\"open) has no closing quote")},
		{TEXT("Box"), TEXT("(Min=(X=0,Y=0,Z=0),Bogus=1)"), TEXT("Box3f has no member 'Bogus'")},
		{TEXT("Box"), TEXT("(Min)"), TEXT("Box3f: expected Member=Value at 'Min)'")},
		{TEXT("Id"), TEXT("0123"), TEXT("'0123' is not a Guid")},
		{TEXT("Strong"), TEXT("/Game/Tests/Nowhere.Nothing"), TEXT("no object '/Game/Tests/Nowhere.Nothing', in memory or in a saved package")},
		{TEXT("Strong"), TEXT("Package'/Game/Tests/Import.Target'"), TEXT("'/Game/Tests/Import.Target' is a ReflectionTestObject, not a Package")},
		{TEXT("Strong"), TEXT(""), TEXT("no object path given for Strong (None for no object)")},
		{TEXT("Soft"), TEXT("not a path"), TEXT("'not a path' is not an object path: ")},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Exact(FString(Case.Member) + TEXT(" <- ") + Case.Text));
		const FImportResult Result = ImportMember(NewObject<UReflectionTestObject>(), Case.Member, Case.Text);
		EXPECT_FALSE(Result.bImported);
		// rfind with position 0 returns 0 only if Errors starts with Case.Error, which makes this
		// a prefix test.
		EXPECT_EQ(Exact(Result.Errors).rfind(Exact(Case.Error), 0), 0u) << Exact(Result.Errors);
	}
}

TEST(PropertyImportText, WholeNumbersReachTheLimitsOfTheirTypeAndNoFurther)
{
	struct FCase
	{
		const char* Name;
		// A factory, so each case builds and owns its own property; the lambdas capture Name by
		// reference and run while it is still in scope.
		std::function<std::unique_ptr<FProperty>()> Make;
		const TCHAR* Lowest;
		const TCHAR* BelowLowest;
		const TCHAR* Highest;
		const TCHAR* AboveHighest;
	};
	const FName Name(TEXT("Value"));
	const FCase Cases[] = {
		{"int8", [&] { return std::make_unique<FInt8Property>(Name, CPF_None, 0); }, TEXT("-128"), TEXT("-129"), TEXT("127"), TEXT("128")},
		{"int16", [&] { return std::make_unique<FInt16Property>(Name, CPF_None, 0); }, TEXT("-32768"), TEXT("-32769"), TEXT("32767"), TEXT("32768")},
		{"int64", [&] { return std::make_unique<FInt64Property>(Name, CPF_None, 0); }, TEXT("-9223372036854775808"), TEXT("-9223372036854775809"),
			TEXT("9223372036854775807"), TEXT("9223372036854775808")},
		{"uint8", [&] { return std::make_unique<FByteProperty>(Name, CPF_None, 0); }, TEXT("0"), TEXT("-1"), TEXT("255"), TEXT("256")},
		{"uint16", [&] { return std::make_unique<FUInt16Property>(Name, CPF_None, 0); }, TEXT("0"), TEXT("-1"), TEXT("65535"), TEXT("65536")},
		{"uint32", [&] { return std::make_unique<FUInt32Property>(Name, CPF_None, 0); }, TEXT("0"), TEXT("-1"), TEXT("4294967295"), TEXT("4294967296")},
		{"uint64", [&] { return std::make_unique<FUInt64Property>(Name, CPF_None, 0); }, TEXT("0"), TEXT("-1"), TEXT("18446744073709551615"),
			TEXT("18446744073709551616")},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		const std::unique_ptr<FProperty> Property = Case.Make();
		for (const TCHAR* Valid : {Case.Lowest, Case.Highest})
		{
			// Eight zeroed bytes are wide enough for every integer type in the table. They are
			// reset before each import.
			uint64 Storage = 0;
			ASSERT_NE(Property->ImportText_Direct(Valid, &Storage, nullptr, PPF_None, nullptr), nullptr) << Exact(Valid);
			FString Exported;
			Property->ExportTextItem_Direct(Exported, &Storage, nullptr, nullptr, PPF_None);
			EXPECT_EQ(Exact(Exported), Exact(Valid));
		}
		for (const TCHAR* Invalid : {Case.BelowLowest, Case.AboveHighest})
		{
			uint64 Storage = 0;
			FStringOutputDevice Errors;
			EXPECT_EQ(Property->ImportText_Direct(Invalid, &Storage, nullptr, PPF_None, &Errors), nullptr) << Exact(Invalid);
			// %hs formats the narrow Case.Name. For int8 and "128", the expected message is "'128'
			// is out of range for int8".
			EXPECT_EQ(Exact(Errors.TrimEnd()), Exact(FString::Printf(TEXT("'%s' is out of range for %hs"), Invalid, Case.Name)));
		}
	}
}

TEST(PropertyImportText, DelimitedValuesEndAtACommaOrParenthesisUnlessQuoted)
{
	FStrProperty Property(FName(TEXT("Value")), CPF_None, 0);
	FString Value;
	const TCHAR* Text = TEXT("plain words ,next");
	// With PPF_Delimited an unquoted value stops before the comma, and the space before the comma
	// is dropped. "plain words ,next" gives "plain words", with End on the ','.
	const TCHAR* End = Property.ImportText_Direct(Text, &Value, nullptr, PPF_Delimited, nullptr);
	ASSERT_NE(End, nullptr);
	EXPECT_EQ(Exact(Value), "plain words");
	EXPECT_EQ(*End, TEXT(','));

	const TCHAR* Quoted = TEXT("\"a, b) c\"rest");
	// Inside quotes, a comma or parenthesis does not end the value. The quotes are removed, and
	// End points just after the closing quote.
	End = Property.ImportText_Direct(Quoted, &Value, nullptr, PPF_Delimited, nullptr);
	ASSERT_NE(End, nullptr);
	EXPECT_EQ(Exact(Value), "a, b) c");
	EXPECT_EQ(Exact(End), "rest");

	// Without PPF_Delimited, the whole text including the quotes becomes the value, and End
	// reaches the terminator.
	End = Property.ImportText_Direct(Quoted, &Value, nullptr, PPF_None, nullptr);
	ASSERT_NE(End, nullptr);
	EXPECT_EQ(Exact(Value), "\"a, b) c\"rest");
	EXPECT_EQ(*End, TEXT('\0'));
}

TEST(PropertyImportText, TextValuesReadTheLocalizedAndInvariantForms)
{
	FTextProperty Property(FName(TEXT("Value")), CPF_None, 0);
	struct FCase
	{
		const TCHAR* Text;
		const TCHAR* Exported;
	};
	// Bare text exports in the invariant INVTEXT form. INVTEXT and NSLOCTEXT (namespace, key,
	// source) export exactly as they were written.
	const FCase Cases[] = {
		{TEXT("plain"), TEXT("INVTEXT(\"plain\")")},
		{TEXT("INVTEXT(\"fixed, text\")"), TEXT("INVTEXT(\"fixed, text\")")},
		{TEXT("NSLOCTEXT(\"Cook\", \"Title\", \"Cook the cage\")"), TEXT("NSLOCTEXT(\"Cook\", \"Title\", \"Cook the cage\")")},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Exact(Case.Text));
		FText Value;
		ASSERT_NE(Property.ImportText_Direct(Case.Text, &Value, nullptr, PPF_None, nullptr), nullptr);
		FString Exported;
		Property.ExportTextItem_Direct(Exported, &Value, nullptr, nullptr, PPF_None, nullptr);
		EXPECT_EQ(Exact(Exported), Exact(Case.Exported));
	}
	FText Value;
	FStringOutputDevice Errors;
	// NSLOCTEXT needs namespace, key and source, so only two strings fail with a count in the
	// message.
	EXPECT_EQ(Property.ImportText_Direct(TEXT("NSLOCTEXT(\"OnlyTwo\", \"Parts\")"), &Value, nullptr, PPF_None, &Errors), nullptr);
	EXPECT_EQ(Exact(Errors.TrimEnd()), "NSLOCTEXT takes 3 quoted strings, not 2");
}

TEST(PropertyImportText, AnObjectPathLoadsTheSavedPackageThatHoldsIt)
{
	const std::filesystem::path Project = std::filesystem::path(testing::TempDir()) / "PropertyImportTextProject";
	// Clears anything left by an earlier run, so the save starts from an empty project directory.
	std::filesystem::remove_all(Project);
	// /Game paths map under the project directory, so the package file lands in the temporary
	// folder.
	FPathsTestControl::SetProjectDir(FString(UTF8_TO_TCHAR(Project.c_str())));
	UPackage* Package = CreatePackage(TEXT("/Game/Saved/Holder"));
	UReflectionTestObject* Saved = NewObject<UReflectionTestObject>(Package, TEXT("Holder"), RF_Public | RF_Standalone);
	Saved->Label = TEXT("from disk");
	const FString Filename = FPackageName::LongPackageNameToFilename(TEXT("/Game/Saved/Holder"), FPackageName::GetAssetPackageExtension());
	// With the tree flag set, MakeDirectory also creates any missing parent folders.
	IFileManager::Get().MakeDirectory(*FPaths::GetPath(Filename), true);
	FSavePackageArgs Args;
	ASSERT_TRUE(UPackage::SavePackage(Package, Saved, *Filename, Args));
	// Without RF_Standalone and with no other references, garbage collection unloads the package.
	// The following assertion confirms this, so the import has to load it from disk.
	Saved->ClearFlags(RF_Standalone);
	CollectGarbage();
	ASSERT_EQ(FindPackage(nullptr, TEXT("/Game/Saved/Holder")), nullptr);

	UReflectionTestObject* Object = NewObject<UReflectionTestObject>();
	const FImportResult Result = ImportMember(Object, TEXT("Strong"), TEXT("/Game/Saved/Holder.Holder"));
	ASSERT_TRUE(Result.bImported) << Exact(Result.Errors);
	ASSERT_NE(Object->Strong, nullptr);
	// RF_WasLoaded and the saved Label show that the object came from the file and was not created
	// in memory.
	EXPECT_TRUE(Object->Strong->HasAnyFlags(RF_WasLoaded));
	EXPECT_EQ(Exact(static_cast<UReflectionTestObject*>(Object->Strong.Get())->Label), "from disk");
	// Restores the project directory so that later tests see the default paths.
	FPathsTestControl::SetProjectDir(FString());
	std::filesystem::remove_all(Project);
}
