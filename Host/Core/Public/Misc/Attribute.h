#pragma once

#include "CoreTypes.h"
#include "Delegates/Delegate.h"
#include "Templates/UnrealTemplate.h"

/**
 * A value that is either held or computed by a getter each time it is read, so a widget shows
 * the state of the moment it is asked rather than the state when it was built.
 */
template <typename ObjectType>
class TAttribute
{
public:
	using FGetter = TDelegate<ObjectType()>;

	TAttribute() = default;
	TAttribute(const ObjectType& InValue)
		: Value(InValue), bIsSet(true) {}
	TAttribute(ObjectType&& InValue)
		: Value(MoveTemp(InValue)), bIsSet(true) {}
	template <typename OtherType>
		requires(std::is_constructible_v<ObjectType, const OtherType&> && !std::is_same_v<std::decay_t<OtherType>, TAttribute>)
	TAttribute(const OtherType& InValue)
		: Value(ObjectType(InValue)), bIsSet(true)
	{
	}

	static TAttribute Create(const FGetter& InGetter)
	{
		TAttribute Result;
		Result.Getter = InGetter;
		Result.bIsSet = true;
		return Result;
	}
	template <typename FunctorType>
	static TAttribute CreateLambda(FunctorType&& Functor)
	{
		return Create(FGetter::CreateLambda(Forward<FunctorType>(Functor)));
	}

	/** The getter's answer when one is bound, else the held value. */
	ObjectType Get() const { return Getter.IsBound() ? Getter.Execute() : Value; }
	ObjectType Get(const ObjectType& DefaultValue) const { return bIsSet ? Get() : DefaultValue; }
	bool IsSet() const { return bIsSet; }
	bool IsBound() const { return Getter.IsBound(); }
	void Set(const ObjectType& InValue)
	{
		Getter.Unbind();
		Value = InValue;
		bIsSet = true;
	}

private:
	ObjectType Value{};
	FGetter Getter;
	bool bIsSet = false;
};
