/*
 * Keeps two process-wide indexes of objects: one maps an outer and a name's comparison index to an
 * object, the other maps an outer to the set of objects directly inside it. HashObject adds an
 * object to both and UnhashObject removes it, while the two lookups only read them. Both keys are
 * read from the object at each call, so an object must be unhashed before its outer or name
 * changes and hashed again afterwards. Every function except the warning holds the object array's
 * recursive mutex, so a caller that already holds it can call in again.
 */
#include "ObjectHash.h"

#include "UObject/Object.h"
#include "UObject/UObjectGlobals.h"
#include "UObject/UObjectArray.h"

#include <unordered_map>
#include <unordered_set>

namespace UE::CoreUObject::Private
{
	namespace
	{
		struct FOuterAndName
		{
			const UObject* Outer;
			// The comparison index, so names that FName treats as equal share one key.
			uint32 NameIndex;
			bool operator==(const FOuterAndName& Other) const { return Outer == Other.Outer && NameIndex == Other.NameIndex; }
		};

		struct FOuterAndNameHash
		{
			SIZE_T operator()(const FOuterAndName& Key) const { return HashCombine(GetTypeHash(Key.Outer), Key.NameIndex); }
		};

		struct FObjectHashTables
		{
			std::unordered_map<FOuterAndName, UObject*, FOuterAndNameHash> ByOuterAndName;
			std::unordered_map<const UObject*, std::unordered_set<UObject*>> InnersByOuter;
		};

		FObjectHashTables& GetTables()
		{
			// Built on first use; C++ makes this initialisation run once even across threads.
			static FObjectHashTables Tables;
			return Tables;
		}
	}

	void HashObject(UObject* Object)
	{
		std::lock_guard<std::recursive_mutex> Lock(GUObjectArray.GetMutex());
		FObjectHashTables& Tables = GetTables();
		// The subscript overwrites: a second object with the same outer and name takes over the
		// lookup, and both stay in the inner set.
		Tables.ByOuterAndName[{Object->GetOuter(), Object->GetFName().GetComparisonIndex()}] = Object;
		Tables.InnersByOuter[Object->GetOuter()].insert(Object);
	}

	void UnhashObject(UObject* Object)
	{
		std::lock_guard<std::recursive_mutex> Lock(GUObjectArray.GetMutex());
		FObjectHashTables& Tables = GetTables();
		const FOuterAndName Key{Object->GetOuter(), Object->GetFName().GetComparisonIndex()};
		auto Found = Tables.ByOuterAndName.find(Key);
		// Erase only if the entry is still this object, so unhashing an older object that shares
		// the name leaves the newer object findable.
		if (Found != Tables.ByOuterAndName.end() && Found->second == Object)
		{
			Tables.ByOuterAndName.erase(Found);
		}
		auto Inners = Tables.InnersByOuter.find(Object->GetOuter());
		if (Inners != Tables.InnersByOuter.end())
		{
			Inners->second.erase(Object);
			// Drops empty sets so the map does not keep entries for outers with no inners.
			if (Inners->second.empty())
			{
				Tables.InnersByOuter.erase(Inners);
			}
		}
	}

	UObject* FindObjectInOuter(const UObject* Outer, FName Name)
	{
		std::lock_guard<std::recursive_mutex> Lock(GUObjectArray.GetMutex());
		FObjectHashTables& Tables = GetTables();
		auto Found = Tables.ByOuterAndName.find({Outer, Name.GetComparisonIndex()});
		return Found == Tables.ByOuterAndName.end() ? nullptr : Found->second;
	}

	void GetDirectInners(const UObject* Outer, TArray<UObject*>& OutInners)
	{
		std::lock_guard<std::recursive_mutex> Lock(GUObjectArray.GetMutex());
		FObjectHashTables& Tables = GetTables();
		auto Found = Tables.InnersByOuter.find(Outer);
		if (Found == Tables.InnersByOuter.end())
		{
			return;
		}
		// Appends without clearing OutInners, in the set's unspecified order.
		for (UObject* Inner : Found->second)
		{
			OutInners.Add(Inner);
		}
	}

	void WarnOfNameNoPathFinds(const TCHAR* Caller, const UObject* Outer, FName Name)
	{
		const FString String = Name.ToString();
		int32 Found = INDEX_NONE;
		// Reports the first '.' if there is one, else the first ':'; for "A.B:C" that is '.'.
		if (String.FindChar(TEXT('.'), Found) || String.FindChar(TEXT(':'), Found))
		{
			// The engine's own names never hold them: its importers sanitise what a file names.
			const TCHAR Delimiter[] = {String[Found], TEXT('\0')};
			UE_LOG(LogUObjectGlobals, Warning, TEXT("%s: the name '%s' in %s holds '%s', which an object name may not hold; no path finds the object"), Caller,
				*String, Outer ? *Outer->GetPathName() : TEXT("(none)"), Delimiter);
		}
	}
}
