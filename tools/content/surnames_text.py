"""Text of the classic 百家姓 (public domain) with the surnames' readings."""

# The 142 four-character phrases in the seven fixed entries 百家姓01 … 百家姓07 (picture 101+k,
# audio 108+k), cut between couplets; the last two hold the double surnames:
#   01 赵钱孙李 … 郝邬安常 (20)    02 乐于时傅 … 樊胡凌霍 (20)    03 虞万支柯 … 秋仲伊宫 (20)
#   04 宁仇栾暴 … 郏浦尚农 (20)    05 温别庄晏 … 盖益桓公 (22)    06 万俟司马 … 巫马公西 (20)
#   07 漆雕乐正 … 百家姓终 (20)
ENTRY_COUNT = 7

# Entries with pages: the heading and the rows of the page, two couplets a row.
# Surnames have their own readings: 华 huà, 柏 bǎi, 葛 gě, 任 rén, 费 fèi, 郝 hǎo, 乐 yuè,
# 纪 jǐ, 贾 jiǎ, 盛 shèng, 褚 chǔ, 俞 yú.
ENTRIES = {
    0: {
        "heading": "赵钱孙李",
        "rows": [
            ("赵钱孙李，周吴郑王。冯陈褚卫，蒋沈韩杨。",
             "zhào qián sūn lǐ zhōu wú zhèng wáng féng chén chǔ wèi jiǎng shěn hán yáng"),
            ("朱秦尤许，何吕施张。孔曹严华，金魏陶姜。",
             "zhū qín yóu xǔ hé lǚ shī zhāng kǒng cáo yán huà jīn wèi táo jiāng"),
            ("戚谢邹喻，柏水窦章。云苏潘葛，奚范彭郎。",
             "qī xiè zōu yù bǎi shuǐ dòu zhāng yún sū pān gě xī fàn péng láng"),
            ("鲁韦昌马，苗凤花方。俞任袁柳，酆鲍史唐。",
             "lǔ wéi chāng mǎ miáo fèng huā fāng yú rén yuán liǔ fēng bào shǐ táng"),
            ("费廉岑薛，雷贺倪汤。滕殷罗毕，郝邬安常。",
             "fèi lián cén xuē léi hè ní tāng téng yīn luó bì hǎo wū ān cháng"),
        ],
    },
    1: {
        "heading": "乐于时傅",
        "rows": [
            ("乐于时傅，皮卞齐康。伍余元卜，顾孟平黄。",
             "yuè yú shí fù pí biàn qí kāng wǔ yú yuán bǔ gù mèng píng huáng"),
            ("和穆萧尹，姚邵湛汪。祁毛禹狄，米贝明臧。",
             "hé mù xiāo yǐn yáo shào zhàn wāng qí máo yǔ dí mǐ bèi míng zāng"),
            ("计伏成戴，谈宋茅庞。熊纪舒屈，项祝董梁。",
             "jì fú chéng dài tán sòng máo páng xióng jǐ shū qū xiàng zhù dǒng liáng"),
            ("杜阮蓝闵，席季麻强。贾路娄危，江童颜郭。",
             "dù ruǎn lán mǐn xí jì má qiáng jiǎ lù lóu wēi jiāng tóng yán guō"),
            ("梅盛林刁，钟徐邱骆。高夏蔡田，樊胡凌霍。",
             "méi shèng lín diāo zhōng xú qiū luò gāo xià cài tián fán hú líng huò"),
        ],
    },
}
