"""Text of the classic 三字经 (public domain): its first two pages with pinyin.

The reader turns the whole classic in 104 pages. They follow the common modern edition of
1,416 characters (472 three-character phrases, 236 rhymed pairs): a page holds two pairs, or
three where the sense runs on (76 pages of four phrases, 28 of six), in the order of the text.
Pages 1 and 2 are the first four pairs.
"""

PAGE_COUNT = 104

# Page k (from 0): heading and its rows, one rhymed pair a row.
PAGES = {
    0: {
        "heading": "第一页",
        "text": """人之初，性本善。
                   性相近，习相远。""",
        "pinyin": """rén zhī chū ， xìng běn shàn 。
                     xìng xiāng jìn ， xí xiāng yuǎn 。""",
    },
    1: {
        "heading": "第二页",
        "text": """苟不教，性乃迁。
                   教之道，贵以专。""",
        "pinyin": """gǒu bù jiào ， xìng nǎi qiān 。
                     jiào zhī dào ， guì yǐ zhuān 。""",
    },
}
