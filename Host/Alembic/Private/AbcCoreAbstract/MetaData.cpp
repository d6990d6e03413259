/*
 * Key-value metadata kept in an ordered map and carried as text made of "key=value" pairs joined
 * by ';'. set rejects the delimiter characters so that serialize writes text deserialize can split
 * again. setUnique and append never overwrite a key that already exists.
 */
#include "Alembic/AbcCoreAbstract/MetaData.h"

namespace Alembic::AbcCoreAbstract
{
	void MetaData::set(const std::string& iKey, const std::string& iValue)
	{
		// ';' separates pairs and '=' ends a key, so keys may contain neither; values may contain
		// '=' because deserialize splits each pair at its first '='.
		if (iKey.empty() || iKey.find_first_of(";=") != std::string::npos || iValue.find(';') != std::string::npos)
		{
			ABC_THROW("Invalid metadata key or value: \"" << iKey << "\"=\"" << iValue << "\"");
		}
		m_tokens[iKey] = iValue;
	}

	void MetaData::setUnique(const std::string& iKey, const std::string& iValue)
	{
		if (!has(iKey))
		{
			set(iKey, iValue);
		}
	}

	std::string MetaData::get(const std::string& iKey) const
	{
		const auto Found = m_tokens.find(iKey);
		// A missing key and a key with an empty value both return an empty string.
		return Found == m_tokens.end() ? std::string() : Found->second;
	}

	std::string MetaData::getRequired(const std::string& iKey) const
	{
		const auto Found = m_tokens.find(iKey);
		if (Found == m_tokens.end())
		{
			ABC_THROW("Metadata has no key \"" << iKey << "\"");
		}
		return Found->second;
	}

	// True when every pair in iOther has an equal value here; because get returns "" for missing
	// keys, an empty value in iOther also matches a key that is absent here.
	bool MetaData::matches(const MetaData& iOther) const
	{
		for (const auto& [Key, Value] : iOther.m_tokens)
		{
			if (get(Key) != Value)
			{
				return false;
			}
		}
		return true;
	}

	void MetaData::append(const MetaData& iOther)
	{
		for (const auto& [Key, Value] : iOther.m_tokens)
		{
			setUnique(Key, Value);
		}
	}

	std::string MetaData::serialize() const
	{
		std::string Text;
		for (const auto& [Key, Value] : m_tokens)
		{
			// Empty values are dropped, so a key set to "" is lost after serialize followed by
			// deserialize.
			if (Value.empty())
			{
				continue;
			}
			if (!Text.empty())
			{
				Text += ';';
			}
			Text += Key;
			Text += '=';
			Text += Value;
		}
		return Text;
	}

	// Replaces all current tokens. Empty pieces, such as those from ";;", are skipped. A piece
	// without '=' stops parsing and drops everything after it. emplace keeps the first of any
	// duplicate keys. Example: "a=1;;b;c=2" yields only a=1. Unlike set, no key or value rules are
	// checked here.
	void MetaData::deserialize(const std::string& iText)
	{
		m_tokens.clear();
		std::size_t Start = 0;
		while (Start < iText.size())
		{
			std::size_t End = iText.find(';', Start);
			if (End == std::string::npos)
			{
				End = iText.size();
			}
			const std::string Piece = iText.substr(Start, End - Start);
			Start = End + 1;
			if (Piece.empty())
			{
				continue;
			}
			const std::size_t Equals = Piece.find('=');
			if (Equals == std::string::npos)
			{
				break;
			}
			m_tokens.emplace(Piece.substr(0, Equals), Piece.substr(Equals + 1));
		}
	}
} // namespace Alembic::AbcCoreAbstract
