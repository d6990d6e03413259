#pragma once

#include "Alembic/AbcCoreAbstract/Foundation.h"

#include <map>
#include <string>

namespace Alembic::AbcCoreAbstract
{
	// String dictionary serialized as "key=value;key=value", keys in byte order.
	class ALEMBIC_API MetaData
	{
	public:
		using TokenMap = std::map<std::string, std::string>;
		using const_iterator = TokenMap::const_iterator;

		MetaData() = default;

		// Keys or values containing ';' or '=' (keys) are refused, as the library's writer does.
		void set(const std::string& iKey, const std::string& iValue);
		// Sets only when the key is absent.
		void setUnique(const std::string& iKey, const std::string& iValue);
		// Empty string when absent.
		std::string get(const std::string& iKey) const;
		std::string getRequired(const std::string& iKey) const;
		bool has(const std::string& iKey) const { return m_tokens.count(iKey) != 0; }
		// True when every key of iOther is present here with the same value.
		bool matches(const MetaData& iOther) const;

		std::size_t size() const { return m_tokens.size(); }
		const_iterator begin() const { return m_tokens.begin(); }
		const_iterator end() const { return m_tokens.end(); }

		void append(const MetaData& iOther);
		std::string serialize() const;
		// Library parsing: split at the first '=', first occurrence wins, a piece without '=' ends parsing.
		void deserialize(const std::string& iText);

	private:
		TokenMap m_tokens;
	};
} // namespace Alembic::AbcCoreAbstract
