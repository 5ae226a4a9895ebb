/*
 * String constants for every message the dBase reader reports and for the labels of the structure
 * listing, each written once in UTF-8. The labels that end in ": " or a blank have a value
 * appended directly after them, so that trailing space belongs to the text.
 */
#pragma once
// Every text the dBase reader reports, once (UTF-8).
namespace ktr::dbf::msg {

inline constexpr char kNotDbf[] = "指定されたファイルはDBFファイルではありません。";
inline constexpr char kMemoBad[] = "メモファイルが無いか壊れています。";
inline constexpr char kNoIndex[] = "指定されたIndexファイルがありません。";
inline constexpr char kIndexBad[] = "Indexファイルが壊れています。";
inline constexpr char kNotOpen[] = "DBFファイルが使用されていません。";
inline constexpr char kOutOfRange[] = "レコードが範囲外です。";
inline constexpr char kNotFound[] = "キーが見付かりません。";
inline constexpr char kBadKey[] = "キーの型が一致しません。または無効なキーです。";
inline constexpr char kUnexpected[] = "予期しないエラーが発生しました。";

// Structure listing.
inline constexpr char kStruTitle[] = "DBFファイルの構造";
inline constexpr char kStruDatabase[] = "データベース: ";
inline constexpr char kStruRecords[] = "レコード数: ";
inline constexpr char kStruUpdated[] = "最終更新日: ";
inline constexpr char kStruHeading[] = "No. フィールド名 型  長さ  小数";
inline constexpr char kStruTotal[] = "** 合計 ** ";

} // namespace ktr::dbf::msg
